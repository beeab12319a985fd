// The language-file reader: any bytes decode to well-formed UTF-8 lines without line ends, the
// sections stop where they must, and the list-line names and the character set number agree
// with their definitions.
#include "fuzzcheck.h"
#include "language.h"

#include <charconv>

namespace {

void checkLines(const std::vector<std::string>& lines, std::size_t inputSize) {
    for (const std::string& l : lines) {
        FUZZ_CHECK(l.find_first_of("\r\n") == std::string::npos, l);
        FUZZ_CHECK(isValidUtf8(l), l);
        // A byte never becomes more than a replacement character's three.
        FUZZ_CHECK(l.size() <= 3 * inputSize, l);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    const LanguageText text = readLanguageText(bytes);
    checkLines(text.lines, size);
    const std::vector<std::string> raw = splitTextLines(bytes);
    FUZZ_CHECK(text.charset == (raw.size() > 1 ? charsetNumberOf(raw[1]) : std::nullopt), "line 2");
    if (text.charset)
        FUZZ_CHECK(std::to_string(*text.charset).find_first_not_of("-0123456789") ==
                       std::string::npos,
                   "number");

    // Every code page: well-formed output.
    for (int charset : {0, 1, 161, 162, 163, 177, 178, 186, 204, 238, 77})
        FUZZ_CHECK(isValidUtf8(decodeLanguageText(bytes, charset)), std::to_string(charset));

    for (const char* name :
         {"VireoForm", "MainMenu", "BedinPanel", "SlicePan", "SetDataForm", "SetColorForm"}) {
        const auto header = findSection(text.lines, name);
        const auto entries = sectionEntries(text.lines, name);
        FUZZ_CHECK(header.has_value() == entries.has_value(), name);
        FUZZ_CHECK(!header || *header > 0, name);
        if (entries)
            FUZZ_CHECK(entries->size() < text.lines.size() - *header, name);
        const std::vector<std::string> dialog = dialogSectionLines(text.lines, name);
        for (std::size_t i = 0; i < dialog.size(); ++i) {
            FUZZ_CHECK(dialog[i].find('/') == std::string::npos, dialog[i]);
            FUZZ_CHECK(dialog[i] == text.lines[*header + 1 + i], dialog[i]);
        }
    }

    // List lines: the name is the line less at most four characters from its first ".".
    for (const std::string& line : splitTextLines(decodeListText(bytes))) {
        const std::string name = languageNameOf(line);
        const std::size_t dot = line.find('.');
        if (dot == std::string::npos) {
            FUZZ_CHECK(name == line, line);
        } else {
            FUZZ_CHECK(name.size() + std::min<std::size_t>(4, line.size() - dot) == line.size(),
                       line);
            FUZZ_CHECK(line.compare(0, dot, name, 0, dot) == 0, line);
        }
    }
    return 0;
}
