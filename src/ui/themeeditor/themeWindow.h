#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "core/Sound.h"
#include "race/AudioOutput.h"
#include "ui/themeeditor/TabPanel.h"
#include "ui/widgets/DesignedWidget.h"
#include "ui/widgets/Widgets.h"

class Preferences;
class QPainter;
class theme;

/// The theme editor, "Manage Themes": a window of its own in which the user edits a working
/// copy of a theme (`tempTheme`) and creates, deletes, imports, exports and saves themes.
///
/// Every edit goes into the working theme only; the database sees it on Create or Save. The
/// editor knows nothing of the main window: it reloads the live theme it is given when the
/// stored theme that the live theme shows is replaced, writes the preference "themeName" when
/// the active theme is deleted, and tells whoever keeps a list of theme names what changed
/// through its signals. Several editors may be open at once, each with its own working theme.
///
/// File dialogs go through GM_FileDialogs(), messages through GM_MsgBox(), so tests answer them.
class themeWindow final : public DesignedWidget
{
    Q_OBJECT

public:
    /// The content size; the window cannot be resized.
    static constexpr QSize kWindowSize{688, 556};

    /// Builds the window, runs its open handlers and leaves it hidden; the caller shows it.
    themeWindow(Preferences& preferences, theme& liveTheme, QWidget* parent = nullptr);
    ~themeWindow() override;

    /// Replaces where Play sounds (tests); null restores the default audio device.
    static void setAudioOutputFactory(AudioOutputFactory factory);

    /// The working theme; the same object for the window's life.
    theme* tempTheme() const
    {
        return m_tempTheme;
    }

    /// Refills the theme box from the stored themes, no row selected and no text.
    void populateThemePopup();
    /// The single-picture picker of the count-down pictures, its dialog titled `title`: true
    /// when a readable picture was chosen, which then lies in imagePicture and shows fitted in
    /// canvas.
    bool selectImage(const QString& title, Canvas* canvas);

    /// A new picture of the box's size, or smaller, holding `picture` scaled with its aspect
    /// ratio kept so that it fits; blank 1 x 1 for a box side outside 1..32767, blank of the
    /// box's size for a missing picture or one with a side outside that range. Each side of
    /// the result is at least 1 pixel, however thin the picture.
    static QImage scalePicture(const QImage& picture, int width, int height);
    /// The face at its own size, 32 bits deep, with the mask picture drawn into its alpha:
    /// white in the mask is transparent, black opaque.
    static QImage maskedComposite(const QImage& face, const QImage& mask);

    /// True while a Save or an Import replaces a stored theme, so that the deletion they cause
    /// is not taken for the user's.
    bool saving = false;

    // What the pickers read, for their callers to copy into the working theme.
    QImage imageMask;
    QImage imagePicture;
    Sound soundBinary;
    QString soundFolderItem;
    QImage themeButton;
    QImage themeButtonMask;
    QImage themeButtonMouseOver;

signals:
    /// A theme was stored under the name: list it at the end unless it is listed already.
    void themeListed(const QString& name);
    /// The stored theme of that name is gone: remove it from every list of names.
    void themeUnlisted(const QString& name);
    /// The active theme was deleted and the preference names the default theme again: choose
    /// the default theme in the main window's list.
    void defaultThemeChosen();

private:
    void Event_Open();
    void load(const QString& name);
    void save();
    void updateScreen();
    /// Sets the check box without writing the theme back (its handler writes only on clicks).
    void showScaleBackground(bool on);

    bool selectImageAndMask(const QString& name, Canvas* canvas);
    bool selectButtonImages(const QString& prompt, Canvas* canvas);
    bool selectSound(const QString& prompt);
    void selectBackgroundImage();
    void selectMainLogo();

    /// The fitted preview of the background: as read when it fits 176 x 110, else reduced.
    static QImage backgroundPreview(const QImage& picture);

    /// Reads a picture file; a null picture when it cannot be read.
    static QImage readPicture(const QString& path);

    void pickCountdown(int slot);
    void pickEmptyRacer();
    void pickNavigationFace(
        const QString& prompt, Canvas* canvas, QImage theme::*button, QImage theme::*mask, QImage theme::*mouseOver);
    void pickTopicFace(const QString& prompt, Canvas* canvas, QImage theme::*button, QImage theme::*mask);
    void pickSound(const char* prompt, Sound theme::*sound, QString theme::*file);
    void playSound(const Sound& sound);

    /// The working theme's colour of a row of the Colors list; null for other rows.
    QColor* colourOfRow(int row) const;

    void tempTheme_themeDeleted(const QString& name);
    /// Another theme was loaded into the working theme: a sound file picked for the one before
    /// must not be stored into it.
    void tempTheme_themeChanged();

    Preferences& m_preferences;
    theme& m_liveTheme;
    theme* m_tempTheme = nullptr;
    std::unique_ptr<AudioOutput> m_player;
    /// The theme box is being filled by code: its change is no user's choice.
    bool m_fillingBox = false;
    /// The row of the theme box whose theme was loaded last, -1 for none.
    int m_loadedRow = -1;
    /// The stored theme the club's chosen theme (the preference) stood for when Delete was
    /// pressed: only its deletion sends the club back to the default theme.
    QString m_clubThemeBeforeDelete;
    /// The last sound pick named a file the program cannot play (already reported).
    bool m_soundRefused = false;

protected:
#define BRENMOOR_CONTROLS "ui/themeeditor/themeWindow.def"
#include "ui/widgets/ControlDeclarations.inc"
};
