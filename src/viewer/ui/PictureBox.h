#pragma once

#include "base/TextBlock.h"
#include "base/ui/WindowDrag.h"
#include "viewer/PictureLayout.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <memory>

class CPicture;

// The zoomable picture window: one picture at a fitted or zoomed size,
// scrolled with invisible scroll bars, or, without a picture, a message with
// an optional icon. In viewer mode (the base of the viewer) it takes its
// pictures from the application's pre-loader and hands them back; in dialog
// mode (the preview of dialogs) it owns or borrows plain pictures.
//
// A viewer-mode box decodes a picture that the pre-loader does not hold at a
// reduced size that covers the screen (CPicture::LoadForDisplay), and the
// full picture only when it is needed: for a zoom beyond that size, for the
// clipboard, or when a caller asks for it (GetFullPicture).
class CPictureBox : public QWidget
{
    Q_OBJECT

public:
    explicit CPictureBox(bool viewer, QWidget* parent = nullptr);
    ~CPictureBox() override;

    // Shows folder/name.ext, fitted into thumbSize when one is given. With
    // force false the file shown already is not loaded again. True when a
    // picture is loaded and laid out.
    bool ShowFile(const QString& folder, const QString& name, const QString& ext, bool force,
                  const QSize* thumbSize, bool autoRotate);
    // Shows a picture the caller keeps; false when it is not loaded.
    bool AttachPicture(CPicture* picture);
    // Takes over the other box's picture, sizes and names.
    void TakePicture(CPictureBox& other);
    // Shows a picture decoded elsewhere as a plain image (the main dialog's
    // preview, decoded on its status thread). True when it changed.
    bool ShowImage(const QImage& image, const QString& path);
    // Shows a message instead of a picture: an icon (a resource number, 0 for
    // none) above the text, anchored at position 1..9. False when the same
    // message (without regard to case) is shown already.
    bool SetMessage(const QString& text, int iconId, const QColor& colour = Qt::black,
                    int position = 5, Qt::Alignment format = Qt::AlignHCenter);

    // Draws the box into the area: true for the picture path, false when a
    // message or the failure text was drawn.
    bool Draw(QPainter* painter, const QRect& area);
    bool DrawClient(QPainter* painter);

    // Folds the zoom into the display size; the picture's scaled copy goes,
    // so the next draw scales it once at the new size.
    void ApplyZoom();
    bool UpdateScrollBars();
    bool IsWholePictureVisible() const;
    // Copies the picture, or with an area (client coordinates) what the box
    // shows there, to the clipboard. False without a loaded picture, with an
    // empty area, or when the clipboard did not take it.
    bool CopyToClipboard(const QRect* area);
    // A scroll request; the client area moves and only the uncovered band is
    // painted again.
    void OnScroll(Qt::Orientation orientation, ScrollCode code, int trackPos = 0);

    bool IsViewer() const { return m_viewer; }
    // A loaded picture (or image) is shown.
    bool HasPicture() const;
    // The shown picture, possibly decoded at a reduced size; null when none.
    CPicture* GetPicture() const { return m_picture; }
    // The shown picture at its own size, loading it when it was reduced.
    CPicture* GetFullPicture();
    QString GetShownPath() const;
    // The message text while no picture is shown.
    QString GetStatusText() const { return m_valid ? QString() : m_messageText; }
    // The failure text a viewer-mode box draws for a picture it could not load.
    QString GetFailureText() const;
    // Why the picture could not be shown: "无法读取此文件" (no regular file
    // this process may read), "不支持的格式或图片被破坏" or "系统内存不足";
    // empty while a picture is shown or none was asked for.
    QString GetFailureReason() const;
    // Where the failure text was last drawn (client coordinates).
    QRect GetFailureTextRect() const { return m_failureRect; }
    const QString& GetFolder() const { return m_folder; }
    const QString& GetName() const { return m_name; }
    const QString& GetExt() const { return m_ext; }
    CPictureLayout& Layout() { return m_layout; }
    const CPictureLayout& Layout() const { return m_layout; }
    // Where the picture was last drawn (client coordinates).
    QRect GetDisplayRect() const { return m_displayRect; }
    const QFont& GetMessageFont() const { return m_messageFont; }

    // Decodes a file as a dialog box would show it (safe on any thread).
    static QImage DecodeFile(const QString& path, const QSize* thumbnail, bool autoUpright);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Right before a picture is decoded on this thread (the viewer shows its
    // loading notice).
    virtual void BeforeDecode(const QString& path);
    // The picture a viewer shows after this one, for a pre-loader that finds
    // the user paging faster than it decodes; empty by default.
    virtual QString FollowingPath() { return {}; }
    // The reduced picture made way for the full one (the viewer points its
    // metadata at the new picture).
    virtual void OnPictureReplaced() {}
    // The client area moved by (dx, dy) with the picture; what the owner
    // draws over the picture moved with it and is to be painted again.
    virtual void OnScrolled(int dx, int dy)
    {
        Q_UNUSED(dx);
        Q_UNUSED(dy);
    }
    void RefreshClientRect();
    // The file names are taken over by a rename.
    void SetShownName(const QString& name) { m_name = name; }
    void SetShownFolder(const QString& folder) { m_folder = folder; }

private:
    // A box inside a dialog drags the dialog.
    CWindowDrag m_windowDrag;
    void ReleasePicture(bool discard);
    std::unique_ptr<CPicture> LoadForViewer(const QString& path, bool force, bool autoRotate);
    void DrawMessage(QPainter* painter, const QRect& area);
    void DrawFailure(QPainter* painter, const QRect& area);
    void FillBands(QPainter* painter, const QRect& area, const QRect& dest, bool under);

    bool m_viewer;
    CPictureLayout m_layout;
    bool m_valid = false;
    CPicture* m_picture = nullptr;
    std::unique_ptr<CPicture> m_ownedPicture; // set while the box owns m_picture
    bool m_ownsPicture = false;
    bool m_fullPictureQueued = false; // the whole picture is decoded after the paint
    QImage m_image;                   // a plain image (ShowImage) in place of a picture
    QString m_imagePath;
    QRect m_displayRect;
    QRect m_failureRect;
    QString m_folder;
    QString m_name;
    QString m_ext;
    QString m_messageText;
    QColor m_messageColour = Qt::black;
    int m_messagePosition = 5;
    Qt::Alignment m_messageFormat = Qt::AlignHCenter;
    QPixmap m_messageIcon;
    QFont m_messageFont;
};
