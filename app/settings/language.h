#pragma once
// Language files: the list of languages, the code page of a file and its sections. Plain
// functions on bytes and UTF-8 strings, free of the toolkit.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The language name of a list line: the line with four characters removed from its first "."
// on (German.txt gives German); a line without "." is taken whole.
std::string languageNameOf(std::string_view listLine);

// The lines of a text with CR, LF or CR LF ends; a line end at the very end adds no empty line.
std::vector<std::string> splitTextLines(std::string_view text);

// The iconv name of the code page of a font character set number; Windows-1252 for numbers
// without one of their own.
const char* codePageOf(int charset);

// True when `bytes` are well-formed UTF-8.
bool isValidUtf8(std::string_view bytes);

// `bytes` in the code page of `charset`, as UTF-8. Bytes that are valid UTF-8 are kept as they
// are when the character set is 0 or 1 (a file written on Linux). A byte the code page lacks
// becomes U+FFFD.
std::string decodeLanguageText(std::string_view bytes, int charset);

// A list file's bytes as UTF-8: kept when they are valid UTF-8, else read as Windows-1252.
std::string decodeListText(std::string_view bytes);

// The character set number of line 2: the text after its first space (the whole line when it
// has none) as a decimal integer, blanks around it allowed. None when it does not read as one.
std::optional<int> charsetNumberOf(std::string_view line);

struct LanguageText {
    std::vector<std::string> lines; // UTF-8
    std::optional<int> charset;     // none: there is no line 2 or it holds no number
};

// Reads the bytes of a language file: the number of line 2 names the code page (when it has
// none, the lines are read as with character set 0).
LanguageText readLanguageText(std::string_view bytes);

// The text of an entry line: everything after its first space; a line without one is whole.
std::string entryText(std::string_view line);

// The index of a section's header: the first line after line 1 equal to `name`, compared
// without regard to (ASCII) case.
std::optional<std::size_t> findSection(const std::vector<std::string>& lines,
                                       std::string_view name);

// The entry texts of a window section: the lines after its header up to, not including, the
// first line whose key (the part before the first space) holds "/", or the end. None when the
// file has no such section.
std::optional<std::vector<std::string>> sectionEntries(const std::vector<std::string>& lines,
                                                       std::string_view name);

// The lines of a dialog section as they stand: after its header up to, not including, the
// first line that holds "/" anywhere, or the end. Empty when the file has no such section.
std::vector<std::string> dialogSectionLines(const std::vector<std::string>& lines,
                                            std::string_view name);

// The entries of a keyed section (texts beyond the window and dialog sections): each line after
// the header, up to the first line whose key holds "/", gives its key (the part before the first
// space) and its text. A later line with the same key replaces an earlier one. Empty when the
// file has no such section.
std::vector<std::pair<std::string, std::string>>
keyedSectionEntries(const std::vector<std::string>& lines, std::string_view name);
