#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <map>

// The font browser's model: the font files of one folder (or the installed
// fonts when that folder is the user's font folder), a current position, and
// the fonts loaded privately into the program the first time each is shown,
// so that the window draws with them without installing them. It also
// installs the current font into the user's font folder. The main dialog owns
// one for the program's lifetime; the font window navigates it. Used on the
// user-interface thread only.
class CFontFolder
{
public:
    // What Refresh found.
    enum RefreshResult
    {
        kRefreshFailed = 0, // nothing left to show
        kUnchanged = 1,     // the same font is current
        kChanged = 2,       // another font is current now
    };

    CFontFolder() = default;
    ~CFontFolder();
    CFontFolder(const CFontFolder&) = delete;
    CFontFolder& operator=(const CFontFolder&) = delete;

    // The font files of a folder, in the photo list's natural name order.
    static QStringList ListFontFiles(const QString& folder);

    // Removes the fonts loaded so far and empties the list.
    void Release();
    // The folder the next LoadFolder lists (the main dialog's current folder).
    void SetFolder(const QString& folder) { m_folder = folder; }
    QString GetFolder() const { return m_folder; }
    // Takes the font file names of the model's folder (the photo list's
    // listing gives them); false when there is none.
    bool LoadFolder(const QStringList& fileNames);
    // Lists the model's folder itself.
    bool LoadFolder() { return LoadFolder(ListFontFiles(m_folder)); }
    // The fonts installed in the system; false when there is none.
    bool LoadInstalledFonts();
    // The installed fonts as the font database lists them (LoadInstalledFonts
    // passes the system's), each kept once by its own name.
    bool LoadInstalledFamilies(const QStringList& families);
    // The families as the user installed them: each once, by its own name
    // (the font database tells apart the foundries that make a family, "C059
    // [UKWN]", "C059 [urw]"), without the generic names the database adds
    // for its fall-backs ("Sans Serif", "Serif", "Monospace"); in the order given.
    static QStringList InstalledFamilyNames(const QStringList& families);

    // Loads the current font file on its first showing. False when the file
    // is gone, cannot be read as a font, names no family of its own, or holds
    // several families (a collection); the failure is kept until the folder
    // is listed again. Always true for the installed fonts.
    bool LoadCurrentFont();
    // The current font's family name; false (out empty) when it cannot load.
    bool GetFamilyName(QString& out);
    // The style of the current font file's face ("Bold" ...); empty for the
    // installed fonts and fonts that did not load.
    QString GetStyleName();

    // Navigation: true when the position moved or was accepted, and then the
    // font there is loaded.
    bool First();
    bool Last();
    bool Next();
    bool Prev();
    // A tenth of the count forward or back; past an end the position goes to
    // that end (not loaded) and the result is false. With fewer than 10 fonts
    // the step is 0: true without moving.
    bool ForwardTenth();
    bool BackTenth();

    int GetIndex() const { return m_index; }
    int GetCount() const { return m_count; }
    bool HoldsFonts() const { return m_count > 0; }
    bool IsInstalledMode() const { return m_installed; }
    // The file name at an index (folder mode), empty outside.
    QString GetFileName(int index) const;
    // The application fonts the model holds now (the fonts it loaded).
    QList<int> GetLoadedFontIds() const;

    // Whether the model's folder is not the user's font folder.
    bool IsNotInFontsFolder() const;
    // The current file's path; false in the font folder or with no files.
    bool GetCurrentPath(QString& out) const;
    // Whether the current file is still there (always in the font folder).
    bool CurrentFileExists() const;
    // False for the installed fonts and when a file of the current file's
    // name is in the user's font folder already.
    bool IsNotInstalled() const;
    // Lists the folder again (for WM_VIEW_REFRESH) and keeps the position.
    int Refresh();
    // Copies the current font file into the user's font folder (never over a
    // file there) and has fontconfig take it in (fc-cache on that folder).
    // Any failure removes the copy again.
    bool Install();
    // Makes the font file of that name current: in a folder by its file name
    // (without case), among the installed fonts by the family the file
    // holds. False, the position unchanged, when none matches.
    bool SelectFont(const QString& name, const QString& ext);

private:
    // One font file offered to the font database (the loaded set).
    struct LoadedFont
    {
        int id = -1; // the application font, -1 when it did not load
        QString family;
        QString style;
    };

    QString CurrentFilePath() const;
    bool MoveTo(int index);

    bool m_installed = false;
    int m_index = 0;
    int m_count = 0;
    QString m_folder;
    std::map<int, LoadedFont> m_loaded;
    QStringList m_names;
    QStringList m_families; // the installed fonts
};
