#include "base/ui/OvFileDialog.h"

#include "base/FileFilter.h"
#include "base/MessageBoxCodes.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QLocale>

namespace {

// Clear of the program icon, which reaches past the banner.
constexpr int kLeftGap = 10;

// Qt's file list writes its sizes and dates in the environment's locale; the
// program speaks Chinese whatever that is (QLocale's default), and so do they.
class CLocalSizesAndDates : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        auto* files = qobject_cast<QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files)
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == kSizeColumn && !files->isDir(source))
            return QLocale().formattedDataSize(files->size(source));
        if (index.column() == kDateColumn) {
            const QDateTime modified = files->lastModified(source);
            if (modified.isValid())
                return QLocale().toString(modified, QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    // The file list's "Size" and "Date Modified" columns.
    static constexpr int kSizeColumn = 1;
    static constexpr int kDateColumn = 3;
};

} // namespace

CovFileDialog::CovFileDialog(bool open, const QString& defaultExt, const QString& initialFile,
                             const QString& filter, QWidget* owner, const QString& initialFolder)
    : CSkinDialog(197, owner),
      // Made on its first folder: a dialog made without one lists the working
      // folder first, and the first folder's list waits behind it.
      m_dialog(new QFileDialog(this, QString(),
                               initialFile.isEmpty() ? initialFolder
                                                     : QFileInfo(initialFile).absolutePath())),
      m_initialFile(initialFile)
{
    setObjectName(QStringLiteral("CovFileDialog"));
    SetTitle(open ? QStringLiteral("Orvanta 打开图片") : QStringLiteral("Orvanta 保存图片"));
    m_dialog->setWindowFlags(Qt::Widget);
    m_dialog->setOption(QFileDialog::DontUseNativeDialog);
    m_dialog->setProxyModel(new CLocalSizesAndDates(m_dialog));
    m_dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    m_dialog->setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!defaultExt.isEmpty())
        m_dialog->setDefaultSuffix(defaultExt);
    const QStringList filters = NameFiltersFromPairs(filter);
    if (!filters.isEmpty())
        m_dialog->setNameFilters(filters);
    if (!initialFile.isEmpty() && !open)
        m_dialog->selectFile(QFileInfo(initialFile).fileName());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kLeftGap, 4, 4, 4);
    column->addWidget(m_dialog);
    resize(680, 460);
    // Until the initial file is found the name is typed.
    if (auto* name = m_dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->setFocus();

    if (auto* model = m_dialog->findChild<QFileSystemModel*>())
        connect(model, &QFileSystemModel::directoryLoaded, this,
                [this](const QString& folder) { OnFirstFolder(folder); });
    // The model loads the folders above the first one too; once the user
    // moves elsewhere the initial file is no longer looked for.
    connect(m_dialog, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
        if (QFileInfo(folder) != QFileInfo(QFileInfo(m_initialFile).absolutePath()))
            m_firstFolderDone = true;
    });
    connect(m_dialog, &QFileDialog::finished, this, [this](int result) {
        // A cancelled dialog still holds the name the user had typed or selected.
        m_chosen = result == QDialog::Accepted ? m_dialog->selectedFiles() : QStringList();
        done(result == QDialog::Accepted ? IDOK : IDCANCEL);
    });
}

// The embedded dialog and its model go with the base class, after this
// object's members: nothing they signal then may reach this object.
CovFileDialog::~CovFileDialog()
{
    if (auto* model = m_dialog->findChild<QFileSystemModel*>())
        model->disconnect(this);
    m_dialog->disconnect(this);
}

void CovFileDialog::OnFirstFolder(const QString& folder)
{
    if (m_firstFolderDone || m_initialFile.isEmpty())
        return;
    const QFileInfo initial(m_initialFile);
    auto* model = m_dialog->findChild<QFileSystemModel*>();
    if (!model || QFileInfo(folder) != QFileInfo(initial.absolutePath()))
        return;
    m_firstFolderDone = true;
    const QModelIndex parent = model->index(folder);
    // The file of the name's exact spelling first: "A.jpg" beside "a.jpg" is
    // another file; another spelling is only a fallback.
    const auto find = [&](Qt::CaseSensitivity cs) -> QString {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QString text = model->index(row, 0, parent).data().toString();
            if (text.compare(initial.fileName(), cs) == 0 ||
                text.compare(initial.completeBaseName(), cs) == 0 ||
                QFileInfo(text).completeBaseName().compare(initial.fileName(), cs) == 0)
                return text;
        }
        return {};
    };
    QString text = find(Qt::CaseSensitive);
    if (text.isEmpty())
        text = find(Qt::CaseInsensitive);
    if (text.isEmpty())
        return;
    // The list takes the keys first: QFileDialog leaves a name field that has
    // the focus as it is, and the name would go unselected.
    const QString view = m_dialog->viewMode() == QFileDialog::Detail ? QStringLiteral("treeView")
                                                                     : QStringLiteral("listView");
    if (auto* list = m_dialog->findChild<QAbstractItemView*>(view))
        list->setFocus();
    m_dialog->selectFile(text);
    m_firstSelection = text;
}

QString CovFileDialog::GetPathName() const
{
    return m_chosen.isEmpty() ? QString() : m_chosen.first();
}
