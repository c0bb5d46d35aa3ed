/*
 * Keeps the path of the file a command acts on and logs what the command reports. No file is read
 * or checked, so opening a picture just changes the path and succeeds.
 */
#include "support/FakeViewerContext.h"

#include "base/PathUtils.h"
#include "browser/PhotoList.h"

#include <QColor>

namespace testing_support {

CFakeViewerContext::CFakeViewerContext(CViewerHost* host, const QString& shownPath)
    : m_host(host), m_path(shownPath)
{
    m_window.setObjectName(QStringLiteral("fakeViewerContext"));
}

QString CFakeViewerContext::GetFolder() const
{
    return GetFileFolder(m_path);
}

bool CFakeViewerContext::ShowTransientMessage(const QString& text, int, const QColor&)
{
    messages << text;
    return true;
}

bool CFakeViewerContext::OpenPicture(const QString& folder, const QString& name, const QString& ext,
                                     bool)
{
    m_path = JoinFolderPath(folder, name + u'.' + ext);
    opened << m_path;
    return true;
}

void CFakeViewerContext::OnFileRenamed(const QString& newName)
{
    // GetFolder() still reads the old path here, and newName comes without an extension.
    m_path = JoinFolderPath(GetFolder(), newName + GetFileExt(m_path));
}

} // namespace testing_support
