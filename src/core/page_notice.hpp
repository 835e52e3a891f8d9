#pragma once
// The words of the bar the window shows above the page when the chat is not there: it
// cannot be reached, its server's certificate was refused, the chat's address led to
// another site, its page process ended, it stopped responding, or it was restarted. The
// shell carries no page of its own, so this is native text; composing it here keeps it the
// same on every platform and testable by tables.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace brindel::notices {

enum class PageProblem {
  // The app page could not load; `reason` is the engine's message.
  CannotReach,
  // The app page's server showed a certificate the engine refused; `reason` says why
  // (certificate_reason). The page is never loaded despite it.
  Insecure,
  // Loading the app page led to a page the window does not show (a network's sign-in
  // page, say); `reason` names where it led (a host, as sent_to_host gives it), or is
  // empty when that is no address a browser opens.
  SentElsewhere,
  // The page's process ended (crashed, ran out of memory); `reason` says which.
  ProcessEnded,
  // The page has stopped answering; it is restarted when the countdown ends.
  NotResponding,
  // The page stopped answering for too long and the shell restarted it.
  Restarted,
  // The page's process was ended for using more memory than allowed, and the page is back:
  // said after the fact, since the page comes back within a second.
  RestartedForMemory,
};

struct PageNotice {
  // What happened, then why and what comes next (may be empty).
  std::string headline;
  std::string detail;
  // The one action the bar offers (the same as F5, or opening the page the chat's address
  // led to in the browser), or empty.
  std::string action;
};

// `left` is the time until the next attempt (or the restart); nothing, or zero, while one
// is under way.
[[nodiscard]] PageNotice compose(PageProblem problem, std::string_view reason,
                                 std::optional<std::chrono::seconds> left);

// "in 5 s", "in 1 min", "in 2 min 5 s"; "now" for zero or less.
[[nodiscard]] std::string in_time(std::chrono::seconds left);

// What the engine found wrong with a server's certificate (on Linux, GTlsCertificateFlags).
struct CertificateTrouble {
  bool unknown_issuer = false;
  bool wrong_name = false;
  bool not_yet_valid = false;
  bool expired = false;
  bool revoked = false;
  bool insecure_algorithm = false;
  // Anything else, or nothing said: the certificate could not be verified.
  bool other = false;
};

// Why the certificate of `host` was refused, in one sentence, as browsers name it: the one
// cause that matters most when there are several (a revoked certificate, then an issuer
// nobody trusts, then another name, then the dates).
[[nodiscard]] std::string certificate_reason(const CertificateTrouble& trouble, std::string_view host);

}  // namespace brindel::notices
