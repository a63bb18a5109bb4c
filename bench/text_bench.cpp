// Throughput of escaping and reference decoding on 1 MiB of mixed ASCII and Chinese text, and
// of converting it from UTF-8 to GBK, side by side with one direct iconv call.
#include <benchmark/benchmark.h>
#include <iconv.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "xml/encoding.h"
#include "xml/entities.h"

namespace {

constexpr std::size_t kTextSize = 1 << 20;

// Configuration-like lines: ASCII markup and paths, Chinese names, a few special characters.
const std::string& MixedUtf8() {
  static const std::string text = [] {
    const char* pieces[] = {
        "<FTPServerName0>",
        "\xE6\x88\x91\xE7\x9A\x84"
        "FTP\xE6\x9C\x8D\xE5\x8A\xA1\xE5\x99\xA8",
        " & ",
        "/var/www/\xE4\xB8\x8A\xE4\xBC\xA0/",
        "it's \"quoted\" ",
        "\xE8\xBD\xAF\xE4\xBB\xB6\xE9\x85\x8D\xE7\xBD\xAE",
        " a > b\r\n",
        "plain ascii text of a file name.txt ",
    };
    std::string out;
    for (std::size_t i = 0; out.size() < kTextSize; ++i) out += pieces[i % std::size(pieces)];
    out.resize(kTextSize - 8);
    return out;
  }();
  return text;
}

std::string InCodePage(int codePage) {
  if (codePage == platform::kUtf8CodePage) return MixedUtf8();
  TextConverter converter("gbk", "UTF-8", MixedUtf8().data(), static_cast<int>(MixedUtf8().size()));
  std::string out(ConvertText(converter, nullptr), '\0');
  converter.toLength = static_cast<int>(out.size());
  ConvertText(converter, out.data());
  return out;
}

void BM_EscapeText(benchmark::State& state) {
  platform::SetActiveCodePage(static_cast<int>(state.range(0)));
  const std::string text = InCodePage(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(EscapeText(text.c_str(), kEscapeAttribute));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_EscapeText)->Arg(65001)->Arg(936);

void BM_UnescapeText(benchmark::State& state) {
  platform::SetActiveCodePage(static_cast<int>(state.range(0)));
  std::string escaped =
      EscapeText(InCodePage(static_cast<int>(state.range(0))).c_str(), kEscapeAttribute);
  escaped += "&#20013;&#x6587;&nbsp;&copy;";  // numeric and named references
  for (auto _ : state) {
    benchmark::DoNotOptimize(UnescapeText(escaped.c_str(), static_cast<int>(escaped.size())));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(escaped.size()));
}
BENCHMARK(BM_UnescapeText)->Arg(65001)->Arg(936);

// The calling order of every user: count, allocate, convert.
void BM_ConvertText_Utf8ToGbk(benchmark::State& state) {
  const std::string& text = MixedUtf8();
  for (auto _ : state) {
    TextConverter converter("gbk", "UTF-8", text.data(), static_cast<int>(text.size()));
    std::string out(ConvertText(converter, nullptr), '\0');
    converter.toLength = static_cast<int>(out.size());
    benchmark::DoNotOptimize(ConvertText(converter, out.data()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ConvertText_Utf8ToGbk);

// The converting call alone, into a buffer of known size.
void BM_ConvertText_Utf8ToGbk_ConvertOnly(benchmark::State& state) {
  const std::string& text = MixedUtf8();
  std::string out(text.size(), '\0');
  for (auto _ : state) {
    TextConverter converter("gbk", "UTF-8", text.data(), static_cast<int>(text.size()));
    converter.toLength = static_cast<int>(out.size());
    benchmark::DoNotOptimize(ConvertText(converter, out.data()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ConvertText_Utf8ToGbk_ConvertOnly);

// The peer: one direct iconv call over the same buffer into a large enough output.
void BM_Iconv_Utf8ToGbk(benchmark::State& state) {
  const std::string& text = MixedUtf8();
  std::string out(text.size(), '\0');
  iconv_t cd = iconv_open("GBK", "UTF-8");
  for (auto _ : state) {
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    benchmark::DoNotOptimize(iconv(cd, &in, &inLeft, &to, &outLeft));
  }
  iconv_close(cd);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Iconv_Utf8ToGbk);

}  // namespace
