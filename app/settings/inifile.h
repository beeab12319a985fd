#pragma once
// An INI file object: "[Section]" headers and "Key=Value" lines.
//
// Reads give the default for a missing file, section or key and for a value that does not read
// as the type asked for. Sections and keys are compared without regard to (ASCII) case; the first
// of two equal sections or keys counts. Writes change the text in memory and leave every other
// line as it was, comments, blank lines, line ends and unknown bytes included; UpdateFile then
// replaces the file in one go through a temporary file, keeping the file's mode. Toolkit-free.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TIniFile {
public:
    // Reads `fileName` if it exists. A file that exists but cannot be read (or is too large to be
    // a settings file) reads as empty, and UpdateFile refuses to replace it.
    explicit TIniFile(std::string fileName);

    // An object over `text` that belongs to no file (UpdateFile fails).
    static TIniFile fromText(std::string_view text);

    const std::string& FileName() const { return m_fileName; }

    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view def) const;
    // Decimal, or hexadecimal after "0x" or "$"; an optional sign.
    int32_t ReadInteger(std::string_view section, std::string_view key, int32_t def) const;
    // An integer: anything other than 0 is true.
    bool ReadBool(std::string_view section, std::string_view key, bool def) const;
    // A finite number with "." as the decimal separator.
    double ReadFloat(std::string_view section, std::string_view key, double def) const;
    bool SectionExists(std::string_view section) const;
    bool ValueExists(std::string_view section, std::string_view key) const;

    // Creates the section and the key as needed. A value holding a line break, or a section or
    // key that cannot stand in an INI line, is not written (false).
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    bool WriteInteger(std::string_view section, std::string_view key, int32_t value);
    bool WriteBool(std::string_view section, std::string_view key, bool value);    // "1" / "0"
    bool WriteFloat(std::string_view section, std::string_view key, double value); // general format

    // The whole text as it would be written.
    std::string text() const;
    // True after a write changed the text.
    bool modified() const { return m_modified; }

    // Writes the text to the file atomically. False with a one-line reason on failure; the old
    // file is then untouched.
    bool UpdateFile(std::string& error);

    // Files larger than this are not taken for settings.
    static constexpr std::size_t kMaxFileSize = 4u << 20;

private:
    TIniFile() = default;
    void parse(std::string_view text);
    // Index of the header line of the first section named `section`, or -1.
    long findSection(std::string_view section) const;
    // Index of the first line of that section that holds `key`, or -1.
    long findKey(long header, std::string_view key) const;
    // One past the last line of the section that starts at `header`.
    long sectionEnd(long header) const;

    std::string m_fileName;
    std::vector<std::string> m_lines; // split at LF; a CR before the LF stays in the line
    bool m_crlf = false;              // new lines end in CR LF (the first line does)
    bool m_finalEol = true;           // the text ends with a line end
    bool m_unreadable = false;
    std::string m_readError;
    bool m_modified = false;
};

// The parts of one line of an INI text: a section header, a key line or neither.
struct IniLine {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string_view name;  // section name or key, blanks around it removed
    std::string_view value; // the value of a key line, blanks around it removed
};
IniLine parseIniLine(std::string_view line);

// ASCII comparison without regard to case.
bool iniNamesEqual(std::string_view a, std::string_view b);
