#pragma once

#include "platform/NativePath.h"

#include <QFile>
#include <QString>

#include <filesystem>
#include <system_error>
#include <type_traits>

// Calls visit(name, entry) for each entry of the folder, in the order the file
// system gives; a folder that cannot be read has no entries, and a read error
// midway ends the walk with what was seen.
template <typename Visitor> void ForEachFolderEntry(const QString& folder, Visitor visit)
{
    std::error_code error;
    std::filesystem::directory_iterator it(platform::EncodePath(folder).toStdString(), error);
    if (error)
        return;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error)
            break;
        const QString name = platform::DecodePath(it->path().filename().native().c_str());
        const auto& entry = static_cast<const std::filesystem::directory_entry&>(*it);
        // A visitor that returns false ends the walk there.
        if constexpr (std::is_same_v<decltype(visit(name, entry)), bool>) {
            if (!visit(name, entry))
                break;
        } else {
            visit(name, entry);
        }
    }
}

// Calls visit(name) for each sub-folder of the folder (a link to a folder
// counts as one).
template <typename Visitor> void ForEachSubfolderName(const QString& folder, Visitor visit)
{
    ForEachFolderEntry(folder,
                       [&](const QString& name, const std::filesystem::directory_entry& entry) {
                           std::error_code typeError;
                           if (entry.is_directory(typeError) && !typeError)
                               visit(name);
                       });
}
