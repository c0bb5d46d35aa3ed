#pragma once

// The keys the viewer's texts name ("Ctrl+Shift+,", "PageUp,UP,LEFT",
// "Ctrl+S 或 ESC", "Alt+1/2/3/4"), read back into keys, so that tests can
// hold the menu hints and the help pages to what the keys do.
#include "viewer/ViewerCommands.h"
#include "viewer/VirtualKeys.h"

#include <QString>
#include <QStringList>

#include <map>
#include <utility>
#include <vector>

namespace testing_support {

// The keys a key name stands for; empty for a name it does not know.
inline std::vector<unsigned> KeysOfName(const QString& name)
{
    static const std::map<QString, unsigned> kNames = {
        {QStringLiteral("enter"), vk::kReturn},  {QStringLiteral("esc"), vk::kEscape},
        {QStringLiteral("home"), vk::kHome},     {QStringLiteral("end"), vk::kEnd},
        {QStringLiteral("pageup"), vk::kPrior},  {QStringLiteral("pgup"), vk::kPrior},
        {QStringLiteral("pagedown"), vk::kNext}, {QStringLiteral("pgdn"), vk::kNext},
        {QStringLiteral("up"), vk::kUp},         {QStringLiteral("down"), vk::kDown},
        {QStringLiteral("left"), vk::kLeft},     {QStringLiteral("right"), vk::kRight},
        {QStringLiteral("tab"), vk::kTab},       {QStringLiteral("backspace"), vk::kBack},
        {QStringLiteral("back"), vk::kBack},     {QStringLiteral("space"), vk::kSpace},
        {QStringLiteral("del"), vk::kDelete},    {QStringLiteral("ins"), vk::kInsert},
        {QStringLiteral("-"), vk::kOemMinus},    {QStringLiteral("+"), vk::kOemPlus},
        {QStringLiteral(","), vk::kOemComma},
    };
    const QString lower = name.toLower();
    if (auto it = kNames.find(lower); it != kNames.end())
        return {it->second};
    if (name == QStringLiteral("数字键")) {
        std::vector<unsigned> digits;
        for (unsigned d = '0'; d <= '9'; ++d)
            digits.push_back(d);
        return digits;
    }
    if (name.size() == 1 && (name[0].isDigit() || (name[0] >= u'A' && name[0] <= u'Z')))
        return {name[0].unicode()};
    bool number = false;
    const int fn = lower.startsWith(u'f') ? lower.mid(1).toInt(&number) : 0;
    if (number && fn >= 1 && fn <= 24)
        return {vk::Fn(fn)};
    return {};
}

// The keys a key text names; empty when a name in it is unknown.
inline std::vector<ViewerKeyChord> ParseKeys(const QString& keys)
{
    QStringList alternatives;
    for (const QString& part : keys.trimmed().split(QStringLiteral(" 或 "))) {
        // A comma separates keys, except where it is the key itself.
        QString current;
        for (QChar c : part) {
            if (c == u',' && !current.isEmpty() && !current.endsWith(u'+')) {
                alternatives << current;
                current.clear();
            } else {
                current += c;
            }
        }
        alternatives << current;
    }
    static const std::pair<QString, unsigned> kModifiers[] = {
        {QStringLiteral("ctrl+"), accel::kCtrl},
        {QStringLiteral("shift+"), accel::kShift},
        {QStringLiteral("alt+"), accel::kAlt},
    };
    std::vector<ViewerKeyChord> chords;
    for (QString rest : alternatives) {
        rest = rest.trimmed();
        unsigned modifiers = 0;
        for (bool found = true; found;) {
            found = false;
            for (const auto& [prefix, bit] : kModifiers) {
                if (rest.size() > prefix.size() && rest.toLower().startsWith(prefix)) {
                    modifiers |= bit;
                    rest = rest.mid(prefix.size());
                    found = true;
                }
            }
        }
        for (const QString& name : rest.split(u'/')) {
            const std::vector<unsigned> keysOfName = KeysOfName(name);
            if (keysOfName.empty())
                return {};
            for (unsigned key : keysOfName)
                chords.push_back({key, modifiers});
        }
    }
    return chords;
}

inline std::vector<ViewerKeyChord> ParseKeys(const char* keys)
{
    return ParseKeys(QString::fromUtf8(keys));
}

// The Qt key that the key tables know by that virtual-key code; 0 for none.
inline int QtKeyOf(unsigned virtualKey)
{
    for (int key = Qt::Key_Space; key <= Qt::Key_Z; ++key)
        if (VirtualKeyFromQt(key, Qt::NoModifier) == virtualKey)
            return key;
    for (int key = Qt::Key_Escape; key <= Qt::Key_F35; ++key)
        if (VirtualKeyFromQt(key, Qt::NoModifier) == virtualKey)
            return key;
    return 0;
}

inline Qt::KeyboardModifiers ModifiersOf(unsigned bits)
{
    Qt::KeyboardModifiers modifiers;
    if (bits & accel::kCtrl)
        modifiers |= Qt::ControlModifier;
    if (bits & accel::kShift)
        modifiers |= Qt::ShiftModifier;
    if (bits & accel::kAlt)
        modifiers |= Qt::AltModifier;
    return modifiers;
}

} // namespace testing_support
