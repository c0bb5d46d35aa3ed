#pragma once

#include <QString>

// What a long job tells the user while it runs, and how it learns that the
// user wants it to stop. The progress dialog is one; the folder rename and
// the batch runner report through it. SetRange, Step and SetStatus are called
// on the user-interface thread only; IsCancelled from any thread.
class CBatchProgress
{
public:
    virtual ~CBatchProgress() = default;
    virtual void SetRange(int count) = 0;
    virtual void Step() = 0;
    virtual void SetStatus(const QString& text) = 0;
    virtual bool IsCancelled() const = 0;
};
