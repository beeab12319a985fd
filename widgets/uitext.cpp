#include "uitext.h"

#include <QObject>

#include <algorithm>
#include <cctype>
#include <unordered_map>
#include <unordered_set>

namespace {

std::string lowered(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string joinedKey(std::string_view section, std::string_view key) {
    return lowered(section) + '\n' + lowered(key);
}

// Looked up by the joined key: the readout asks for its words on every move of the mouse.
struct Table {
    std::unordered_map<std::string, QString> chosen; // joined key: text
    std::unordered_set<std::string> askedKeys;       // joined keys of `asked`
    std::vector<UiTextEntry> asked;                  // in the order first asked
};

Table& table() {
    static Table t;
    return t;
}

// Emits `changed` once the language changes; receivers are each owner's apply function.
class Notifier : public QObject {
    Q_OBJECT
public:
    static Notifier& instance() {
        static Notifier n;
        return n;
    }
signals:
    void changed();
};

} // namespace

void setUiTexts(std::vector<UiTextEntry> entries) {
    Table& t = table();
    t.chosen.clear();
    for (const UiTextEntry& e : entries) // a later entry of the same key replaces an earlier one
        t.chosen[joinedKey(e.section, e.key)] =
            QString::fromUtf8(e.text.data(), qsizetype(e.text.size()));
    emit Notifier::instance().changed();
}

QString uiText(std::string_view section, std::string_view key, const char* english) {
    Table& t = table();
    std::string k = joinedKey(section, key);
    const auto found = t.chosen.find(k);
    if (t.askedKeys.insert(std::move(k)).second)
        t.asked.push_back({std::string(section), std::string(key), english});
    return found != t.chosen.end() ? found->second : QString::fromUtf8(english);
}

void onUiTexts(QObject* owner, std::function<void()> apply) {
    apply();
    QObject::connect(&Notifier::instance(), &Notifier::changed, owner, std::move(apply));
}

std::vector<UiTextEntry> askedUiTexts() {
    return table().asked;
}

#include "uitext.moc"
