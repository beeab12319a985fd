#pragma once
// Texts of the program's own features, beyond the language files' window and dialog sections:
// each is looked up by a section and a key in the chosen language file. The built-in English
// text stands wherever the file gives none.

#include <QString>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class QObject;

// The keyed sections of the chosen language file, as (section, key, text) in UTF-8. An empty
// list goes back to the built-in English. Everything registered with onUiTexts is applied again.
struct UiTextEntry {
    std::string section;
    std::string key;
    std::string text;
};
void setUiTexts(std::vector<UiTextEntry> entries);

// The text of `key` in `section` (sections and keys compare without regard to ASCII case), or
// `english` when the chosen language gives none.
QString uiText(std::string_view section, std::string_view key, const char* english);

// Calls `apply` now, and again whenever the language changes for as long as `owner` lives.
void onUiTexts(QObject* owner, std::function<void()> apply);

// Every (section, key) that uiText has been asked for so far, with its English text in `text`:
// the keys a complete language file gives.
std::vector<UiTextEntry> askedUiTexts();
