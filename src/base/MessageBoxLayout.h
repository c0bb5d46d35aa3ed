#pragma once

#include <QString>

// How the program's message box lays out a style word: which of its three
// buttons show, their texts and results, the default one and the icon.
struct MessageBoxButton
{
    bool visible = false;
    QString text;
    int result = 0;
};

struct MessageBoxLayout
{
    MessageBoxButton left;   // control 1164
    MessageBoxButton middle; // control 1165
    MessageBoxButton right;  // control 1168
    // 1 left, 2 middle, 3 right.
    int defaultButton = 3;
    // The program icon 128, or 191 stop, 192 question, 187 exclamation, 186 information.
    int iconId = 128;
};

MessageBoxLayout LayOutMessageBox(unsigned style);

// Icon resource ids of the message box.
inline constexpr int kIconProgram = 128;
inline constexpr int kIconStop = 191;
inline constexpr int kIconQuestion = 192;
inline constexpr int kIconExclamation = 187;
inline constexpr int kIconInformation = 186;
