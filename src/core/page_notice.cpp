#include "core/page_notice.hpp"

namespace brindel::notices {
namespace {

// The engine's messages come with or without a final full stop; the bar adds its own.
std::string sentence(std::string_view text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  return text.empty() ? std::string() : std::string(text) + ".";
}

std::string when(std::string_view what, std::optional<std::chrono::seconds> left) {
  if (!left || left->count() <= 0) return std::string(what) + " now…";
  return std::string(what) + " " + in_time(*left) + ".";
}

}  // namespace

std::string in_time(std::chrono::seconds left) {
  const auto total = left.count();
  if (total <= 0) return "now";
  const auto minutes = total / 60;
  const auto seconds = total % 60;
  std::string text = "in ";
  if (minutes > 0) text += std::to_string(minutes) + " min";
  if (minutes > 0 && seconds > 0) text += " ";
  if (seconds > 0) text += std::to_string(seconds) + " s";
  return text;
}

std::string certificate_reason(const CertificateTrouble& trouble, std::string_view host) {
  const std::string of = "The certificate of " + std::string(host);
  if (trouble.revoked) return of + " has been revoked by its issuer.";
  if (trouble.unknown_issuer) return of + " is not from an issuer this computer trusts.";
  if (trouble.wrong_name) return of + " was issued for another name.";
  if (trouble.expired) return of + " has expired, or this computer's clock is wrong.";
  if (trouble.not_yet_valid) return of + " is not valid yet, or this computer's clock is wrong.";
  if (trouble.insecure_algorithm) return of + " is signed with an insecure algorithm.";
  return of + " could not be verified.";
}

PageNotice compose(PageProblem problem, std::string_view reason, std::optional<std::chrono::seconds> left) {
  const std::string why = sentence(reason);
  const std::string because = why.empty() ? std::string() : why + " ";
  switch (problem) {
    case PageProblem::CannotReach:
      return {"Brindel cannot reach the chat.", because + when("Trying again", left), "Try now"};
    case PageProblem::Insecure:
      return {"The connection to the chat is not secure.", because + when("Trying again", left), "Try now"};
    case PageProblem::SentElsewhere:
      if (why.empty()) {
        return {"The chat's address led to another site.",
                "Brindel was sent to an address it does not open. " + when("Trying again", left), "Try now"};
      }
      return {"The chat's address led to another site.",
              "Brindel was sent to " + std::string(reason) + ", perhaps the sign-in page of this network. " +
                  when("Trying the chat again", left),
              "Open in browser"};
    case PageProblem::ProcessEnded:
      return {"The chat stopped unexpectedly.", because + when("Starting it again", left), "Try now"};
    case PageProblem::NotResponding:
      return {"The chat is not responding.",
              "Brindel restarts it " + (left && left->count() > 0 ? in_time(*left) : std::string("now")) +
                  " unless it recovers.",
              "Restart now"};
    case PageProblem::Restarted:
      return {"The chat stopped responding and Brindel restarted it.", {}, {}};
  }
  return {};
}

}  // namespace brindel::notices
