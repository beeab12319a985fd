#include "uitext.h"

#include <QObject>

#include <algorithm>
#include <cctype>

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

struct Table {
    std::vector<std::pair<std::string, QString>> chosen; // joined key, text
    std::vector<UiTextEntry> asked;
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
    for (const UiTextEntry& e : entries) {
        std::string k = joinedKey(e.section, e.key);
        const auto same = std::find_if(t.chosen.begin(), t.chosen.end(),
                                       [&](const auto& c) { return c.first == k; });
        QString text = QString::fromUtf8(e.text.data(), qsizetype(e.text.size()));
        if (same != t.chosen.end())
            same->second = std::move(text);
        else
            t.chosen.emplace_back(std::move(k), std::move(text));
    }
    emit Notifier::instance().changed();
}

QString uiText(std::string_view section, std::string_view key, const char* english) {
    Table& t = table();
    const std::string k = joinedKey(section, key);
    const bool known = std::any_of(t.asked.begin(), t.asked.end(), [&](const UiTextEntry& e) {
        return joinedKey(e.section, e.key) == k;
    });
    if (!known)
        t.asked.push_back({std::string(section), std::string(key), english});
    const auto found =
        std::find_if(t.chosen.begin(), t.chosen.end(), [&](const auto& c) { return c.first == k; });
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
