// The solver's progress lines: whatever the chunks the stream arrives in, the same progress and
// the same text; no progress line stays in the text; the progress is a share.
#include "fuzzcheck.h"
#include "solverprogress.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    // The first byte chooses the chunk size, the rest is the stream.
    const std::size_t chunk = 1 + data[0] % 17;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    ProgressScan whole, pieces;
    whole.feed(text);
    whole.finish();
    for (std::size_t i = 0; i < text.size(); i += chunk)
        pieces.feed(text.substr(i, chunk));
    pieces.finish();
    FUZZ_CHECK(whole.done() == pieces.done() && whole.total() == pieces.total(),
               "the same progress in any chunks");
    FUZZ_CHECK(whole.text().size() <= text.size(), "the text is part of the stream");
    if (text.size() < 4000)
        FUZZ_CHECK(whole.text() == pieces.text(), "the same text in any chunks");
    FUZZ_CHECK(!whole.seen() || (whole.done() >= 0 && whole.done() <= whole.total()),
               "the progress is a share");
    FUZZ_CHECK(whole.fraction() >= 0 && whole.fraction() <= 1, "the fraction is a share");
    std::size_t a = 0;
    const std::string& t = whole.text();
    while (a < t.size()) {
        std::size_t b = t.find('\n', a);
        if (b == std::string::npos)
            b = t.size();
        long long d = 0, n = 0;
        FUZZ_CHECK(!parseProgressLine(std::string_view(t).substr(a, b - a), d, n),
                   "no progress line in the text");
        a = b + 1;
    }
    return 0;
}
