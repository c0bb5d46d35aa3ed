#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform {

// Watches folders (not their sub-folders) for names that change: an entry
// created, deleted or renamed. A thread of its own waits on the kernel's
// notices and calls the handler there, once per batch of changes for each
// folder that changed.
class CFolderWatcher
{
public:
    // Which changes count.
    enum class Names
    {
        All,
        // Only sub-folders (and links, which may lead to one) appearing,
        // and sub-folders vanishing or renamed: a folder tree's changes,
        // not a stream of pictures written into a shown folder.
        Subfolders,
    };

    CFolderWatcher();
    ~CFolderWatcher();
    CFolderWatcher(const CFolderWatcher&) = delete;
    CFolderWatcher& operator=(const CFolderWatcher&) = delete;

    // Stops a running watch, then watches the one folder. False when the
    // folder cannot be watched; nothing runs then.
    bool Start(const QString& folder, std::function<void()> onChange);
    // Stops a running watch, then starts one without folders; Watch adds
    // them. The handler gets the folder that changed. False when the kernel
    // gives no watch.
    bool Start(std::function<void(const QString& folder)> onChange, Names names = Names::All);
    // Adds a folder to a running watch (a folder watched already is not
    // added twice); false when it cannot be watched.
    bool Watch(const QString& folder);
    void Unwatch(const QString& folder);
    // Ends the watch and waits until the thread has finished. Safe to call
    // when nothing runs.
    void Stop();
    bool IsRunning() const;
    // Whether the kernel has told of a change whose handler has not yet run
    // (the thread lets a burst gather first): a caller about to act on what
    // it read of a folder before looks again when so, rather than act on a
    // change it has not been told of yet.
    bool HasUnhandledNotices() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace platform
