/*
 * Builds the headline, detail and button label of the bar above the page from a problem, a reason
 * and the time left. `compose` picks the fixed texts for the problem and, for most problems, joins
 * them with a sentence on the next attempt, whose countdown comes from `in_time`.
 * `certificate_reason` turns certificate flags into a sentence that can serve as the reason.
 * Nothing is kept between calls, so a running countdown needs a new call for each new text.
 */
#include "core/page_notice.hpp"

#include "core/i18n.hpp"

namespace brindel::notices {
namespace {

// The engine's messages come with or without a final full stop; the bar adds its own.
std::string sentence(std::string_view text) {
  // Stops, spaces and line breaks come off in any mix, so "Timed out. \n" and "Timed out" both end
  // as "Timed out."; text made only of these becomes empty and gets no full stop.
  while (!text.empty() && (text.back() == '.' || text.back() == ' ' || text.back() == '\n')) {
    text.remove_suffix(1);
  }
  while (!text.empty() && (text.front() == ' ' || text.front() == '\n')) text.remove_prefix(1);
  return text.empty() ? std::string() : std::string(text) + ".";
}

enum class Next { TryAgain, StartAgain, TryChatAgain };

// What comes next and when, as one sentence a translation can order as it likes.
std::string when(Next next, std::optional<std::chrono::seconds> left) {
  // No time, zero and a negative time all count as now. The branches below read `*left` only when
  // this is false, so an empty optional is never dereferenced.
  const bool now = !left || left->count() <= 0;
  switch (next) {
    case Next::TryAgain:
      return now ? i18n::tr("Trying again now…") : i18n::fill(i18n::tr("Trying again {time}."), {{"time", in_time(*left)}});
    case Next::StartAgain:
      return now ? i18n::tr("Starting it again now…")
                 : i18n::fill(i18n::tr("Starting it again {time}."), {{"time", in_time(*left)}});
    case Next::TryChatAgain:
      return now ? i18n::tr("Trying the chat again now…")
                 : i18n::fill(i18n::tr("Trying the chat again {time}."), {{"time", in_time(*left)}});
  }
  return {};
}

}  // namespace

std::string in_time(std::chrono::seconds left) {
  const auto total = left.count();
  if (total <= 0) return i18n::tr("now");
  // Minutes are the largest unit, so 3600 gives "in 60 min"; 125 splits into 125 / 60 = 2 and 125
  // % 60 = 5, "in 2 min 5 s".
  const std::string minutes = std::to_string(total / 60);
  const std::string seconds = std::to_string(total % 60);
  // Translators: a countdown, as in "Trying again in 5 s."
  if (total < 60) return i18n::fill(i18n::tr("in {seconds} s"), {{"seconds", seconds}});
  if (total % 60 == 0) return i18n::fill(i18n::tr("in {minutes} min"), {{"minutes", minutes}});
  return i18n::fill(i18n::tr("in {minutes} min {seconds} s"), {{"minutes", minutes}, {"seconds", seconds}});
}

std::string certificate_reason(const CertificateTrouble& trouble, std::string_view host) {
  const auto of = [host](const char* translated) { return i18n::fill(translated, {{"host", host}}); };
  // The first flag set decides, so the order of these tests is the ranking: a certificate that is
  // expired and also from an unknown issuer is reported for its issuer only.
  if (trouble.revoked) return of(i18n::tr("The certificate of {host} has been revoked by its issuer."));
  if (trouble.unknown_issuer) return of(i18n::tr("The certificate of {host} is not from an issuer this computer trusts."));
  if (trouble.wrong_name) return of(i18n::tr("The certificate of {host} was issued for another name."));
  if (trouble.expired) return of(i18n::tr("The certificate of {host} has expired, or this computer's clock is wrong."));
  if (trouble.not_yet_valid) return of(i18n::tr("The certificate of {host} is not valid yet, or this computer's clock is wrong."));
  if (trouble.insecure_algorithm) return of(i18n::tr("The certificate of {host} is signed with an insecure algorithm."));
  // Reached when only `other` is set, and also when no flag is.
  return of(i18n::tr("The certificate of {host} could not be verified."));
}

PageNotice compose(PageProblem problem, std::string_view reason, std::optional<std::chrono::seconds> left) {
  const std::string why = sentence(reason);
  // The space belongs to the reason, so without one the detail starts directly with what comes
  // next.
  const std::string because = why.empty() ? std::string() : why + " ";
  switch (problem) {
    case PageProblem::CannotReach:
      return {i18n::tr("Brindel cannot reach the chat."), because + when(Next::TryAgain, left), i18n::tr("Try now")};
    case PageProblem::Insecure:
      return {i18n::tr("The connection to the chat is not secure."), because + when(Next::TryAgain, left),
              i18n::tr("Try now")};
    case PageProblem::SentElsewhere:
      // `why` only tells here whether a host was given. The text further down takes `reason`
      // itself, since the full stop added to `why` would land in the middle of the sentence.
      if (why.empty()) {
        return {i18n::tr("The chat's address led to another site."),
                std::string(i18n::tr("Brindel was sent to an address it does not open.")) + " " +
                    when(Next::TryAgain, left),
                i18n::tr("Try now")};
      }
      return {i18n::tr("The chat's address led to another site."),
              i18n::fill(i18n::tr("Brindel was sent to {host}, perhaps the sign-in page of this network."),
                         {{"host", reason}}) +
                  " " + when(Next::TryChatAgain, left),
              i18n::tr("Open in browser")};
    case PageProblem::ProcessEnded:
      return {i18n::tr("The chat stopped unexpectedly."), because + when(Next::StartAgain, left), i18n::tr("Try now")};
    case PageProblem::NotResponding:
      // `reason` plays no part in this notice, and the countdown is shown under the same condition
      // as in `when`: a time above zero.
      return {i18n::tr("The chat is not responding."),
              left && left->count() > 0
                  ? i18n::fill(i18n::tr("Brindel restarts it {time} unless it recovers."), {{"time", in_time(*left)}})
                  : std::string(i18n::tr("Brindel restarts it now unless it recovers.")),
              i18n::tr("Restart now")};
    case PageProblem::Restarted:
      return {i18n::tr("The chat stopped responding and Brindel restarted it."), {}, {}};
    case PageProblem::RestartedForMemory:
      return {i18n::tr("The chat used more memory than allowed, and Brindel started it again."), {}, {}};
  }
  return {};
}

}  // namespace brindel::notices
