// Figures for the page-controlled hot paths: URL parsing, classification, payload reading.
#include <benchmark/benchmark.h>

#include <string>

#include "core/navigation.hpp"
#include "core/unread_badge.hpp"
#include "core/url/url.hpp"
#include "core/notifications/payload.hpp"

namespace {

// The benchmark argument is an index into this table, so BM_UrlParse/3 times the mailto entry. The
// entries differ in shape: query with fragment, signed path, bare host, no host, input to
// normalise (upper case, port 443, dot segments), and raw UTF-8 bytes.
const char* const kUrls[] = {
    "https://chat.example.com/w/acme/c/6f1c2d3e-4b5a-4c6d-8e9f-0a1b2c3d4e5f?thread=1#m-42",
    "https://db.example.net/storage/v1/object/sign/files/attachments/42-report.pdf?token=eyJhbGciOi",
    "http://example.org/", "mailto:someone@example.org", "HTTPS://EXAMPLE.COM:443/a/./b/../c",
    "https://xn--nxasmq6b.example/\xe4\xb8\xad\xe6\x96\x87?q=\xc3\xa9",
};

void BM_UrlParse(benchmark::State& state) {
  const char* input = kUrls[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(brindel::url::parse(input));
}
// DenseRange includes both ends, so 0 to 5 runs all six entries. kUrls is indexed without a bounds
// check, so a change in its length must be carried into both ranges.
BENCHMARK(BM_UrlParse)->DenseRange(0, 5);

void BM_NavigationPolicy(benchmark::State& state) {
  // Parsed before the timed loop, so only the two decisions are measured. Both results are
  // dereferenced, which means every table entry must parse.
  const auto app = brindel::url::parse("https://chat.example.com");
  const auto url = brindel::url::parse(kUrls[state.range(0)]);
  for (auto _ : state) {
    benchmark::DoNotOptimize(brindel::navigation_policy(*app, *url));
    benchmark::DoNotOptimize(brindel::decide_new_window(*app, *url));
  }
}
BENCHMARK(BM_NavigationPolicy)->DenseRange(0, 5);

void BM_ClassifyNavigation(benchmark::State& state) {
  const brindel::navigation::OriginParts origin{"https", "chat.example.com", 443};
  for (auto _ : state) {
    benchmark::DoNotOptimize(brindel::navigation::classify_navigation(
        origin, "https", std::string_view("chat.example.com"), std::uint16_t{443}, false));
  }
}
BENCHMARK(BM_ClassifyNavigation);

void BM_PayloadRead(benchmark::State& state) {
  const std::string json = R"({"title":"Ana in #general","body":"Can you look at the release notes before five?","tag":"msg-6f1c2d3e-4b5a-4c6d"})";
  for (auto _ : state) benchmark::DoNotOptimize(brindel::notifications::read_notification_payload(json));
  // Adds a bytes-per-second figure: payload length times the iterations run.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_PayloadRead);

void BM_UnreadCount(benchmark::State& state) {
  const std::string title = "  (1234) #general | Acme";
  for (auto _ : state) benchmark::DoNotOptimize(brindel::unread_count_from_title(title));
}
BENCHMARK(BM_UnreadCount);

}  // namespace
