#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/Notifier.h"
#include "core/Sound.h"

class Database;
class DatabaseRecord;

/// One theme: the pictures, colours and sounds that dress the main window.
///
/// Fields are public and read directly by the main window and the theme editor. A picture
/// is null when the theme has none, a sound is null when it has none, and a sound file
/// reference (F_...) is a path, empty when none was picked. Every stored-theme operation
/// works on G_Database; themeDB is only kept.
///
/// Stored values use three encodings: colour as "r,g,b"; picture as one line of Base64 of a
/// PNG file; sound as one line of Base64 of the sound file's bytes. Only create() encodes and
/// only set() decodes.
///
/// The events are direct signals: their handlers have run when the raising call returns.
class theme : public QObject
{
    Q_OBJECT

public:
    explicit theme(QObject* parent = nullptr);
    /// A theme that keeps the given connection in themeDB.
    explicit theme(Database* db, QObject* parent = nullptr);
    ~theme() override;

    /// The operations below show nothing themselves: a failure comes back as false (or an
    /// empty name) with the text to show in `error`, which the calling window shows.

    /// Stores the fields as a new theme_table row named name; false (with the database's
    /// refusal in error) when nothing was stored. Raises themeCreated after the commit.
    bool create(const QString& name, QString* error = nullptr);
    /// Removes the theme that name stands for (storedName); refuses the default theme "Brenmoor",
    /// in any letter case, unless force. Raises themeDeleted with the stored name after the
    /// commit. False, raising nothing, when refused or when the database failed (with the reason
    /// in error) and when no theme has that name (with no reason: there is nothing to say).
    bool deleteTheme(const QString& name, bool force, QString* error = nullptr);
    /// Writes the stored theme name to a theme file that the user chooses. True once the file
    /// is written; false (with the reason in error) when refused, cancelled or not written.
    bool exportTheme(const QString& name, QString* error = nullptr);
    /// Reads a theme file that the user chooses into a new row; the stored name, or the
    /// empty text when nothing was stored (error says why, and stays empty on a cancel).
    /// When a theme of the file's name exists, `overwrite` is asked the question (Yes the
    /// default, the caution icon): true replaces it, false stores the theme under a numbered name.
    QString importTheme(const std::function<bool(const QString&, QuestionDefault, QuestionIcon)>& overwrite,
                        QString* error = nullptr);
    /// The names of all stored themes.
    QStringList listThemes();
    /// The stored name that name stands for: a theme name is one name whatever its letter case.
    /// The row of exactly that name, else the first row whose name differs from it only in letter
    /// case (so of two names stored in different case, each finds its own row); empty when none.
    QString storedName(const QString& name);
    /// Stores a row that holds only the name. Raises themeCreated; false (with the reason in
    /// error) when the database refused it.
    bool newBlank(const QString& name, QString* error = nullptr);
    /// Replaces the theme that name stands for (storedName; a new name as given) by the fields,
    /// under its stored name. The old row is removed and the new one inserted in one
    /// transaction, so a refused insert leaves the old row in place. Raises themeDeleted and
    /// then themeCreated with that name. True once committed; false for an empty
    /// name (silently) or when the database refused it (with the reason in error).
    bool save(const QString& name, QString* error = nullptr);
    /// Loads the theme that name stands for (storedName), or the default theme's row when there
    /// is none, over the fields: a column that is empty leaves its field as it was. Raises themeChanged.
    /// Nothing changes when neither row exists.
    void set(const QString& name);
    /// Gives the text colours the windows are designed with: black texts, green and grey racer
    /// editor texts, white navigation captions.
    void useDesignedTextColours();

    /// The default theme's name.
    static QString defaultThemeName();

    QImage advancedTopics_Button;
    QImage advancedTopics_Mask;
    QColor backgroundColor = QColor(0, 0, 0);
    QImage backgroundImage;
    QImage countdown0;
    QImage countdown1;
    QImage countdown10;
    QImage countdown2;
    QImage countdown3;
    QImage countdown4;
    QImage countdown5;
    Sound countdownBeep;
    QColor defaultText = QColor(184, 184, 184);
    QColor editRacerScreenText1 = QColor(51, 140, 74);
    QColor editRacerScreenText2 = QColor(181, 181, 181);
    QImage editRacers_Button;
    QImage editRacers_Mask;
    QImage editRacers_MouseOver;
    QImage emptyRacer;
    QImage emptyRacer_Mask;
    Sound endingHorn;
    QString F_countdownBeep;
    QString F_endingHorn;
    QString F_lapBeep;
    QString F_startingHorn;
    QColor generalConfigScreenText = QColor(184, 184, 184);
    QImage generalConfig_Button;
    QImage generalConfig_Mask;
    QImage generalConfig_MouseOver;
    QImage gettingStarted_Button;
    QImage gettingStarted_Mask;
    Sound lapBeep;
    QImage mainLogo;
    QImage mainLogo_Mask;
    QColor mainScreenText = QColor(181, 181, 181);
    QImage main_Button;
    QImage main_Mask;
    QImage main_MouseOver;
    int navigationOffsetX = 0;
    int navigationOffsetY = 0;
    QColor navigationText = QColor(255, 255, 255);
    QImage navigation_Button;
    QImage navigation_Mask;
    QImage navigation_MouseOver;
    QColor raceConfigScreenText1 = QColor(184, 184, 184);
    QColor raceConfigScreenText2 = QColor(184, 184, 184);
    QColor raceConfigScreenText3 = QColor(184, 184, 184);
    QImage raceConfig_Button;
    QImage raceConfig_Mask;
    QImage raceConfig_MouseOver;
    QColor raceScreenText = QColor(184, 184, 184);
    QImage raceScreen_Button;
    QImage raceScreen_Mask;
    QImage raceScreen_MouseOver;
    bool scaleBackground = false;
    QImage setUp_Button;
    QImage setUp_Mask;
    QImage startARace_Button;
    QImage startARace_Mask;
    Sound startingHorn;
    QColor statisticsScreenText = QColor(184, 184, 184);
    QImage statistics_Button;
    QImage statistics_Mask;
    QImage statistics_MouseOver;
    QString S_countdownBeep;
    QString S_endingHorn;
    QString S_lapBeep;
    QString S_startingHorn;
    Database* themeDB = nullptr;
    QString themeName;
    int topicOffsetX = 0;
    int topicOffsetY = 0;
    QColor topicText = QColor(0, 0, 0);
    QImage topic_Button;
    QImage topic_Mask;
    int version = 0;

    // The value encodings, public so that the built-in theme generator and tests use the
    // very same code. They report nothing: a failure gives the empty text or no value.
    static QString colorToString(const QColor& color);
    static QColor stringToColor(const QString& text);
    static QString pictureToString(const QImage& picture);
    static QImage stringToPicture(const QString& text);
    /// The bytes of the file at path as sound text; the empty text when it cannot be read.
    static QString folderItemToString(const QString& path);
    /// The sound held in the text; null when its bytes are no sound that can be decoded.
    static Sound stringToSound(const QString& text);

signals:
    void themeChanged();
    void themeCreated(const QString& name);
    void themeDeleted(const QString& name);

private:
    /// The record of the fields for a row named name, holding only columns that exist.
    DatabaseRecord recordOfFields(const QString& name) const;
    /// Inserts the fields as a row named name into the open transaction; the message to show
    /// when the database refused it, else the empty text.
    QString insertFields(const QString& name);
};
