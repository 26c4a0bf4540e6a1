/*
 * Edits themes through a working copy, m_tempTheme. Choosing a stored name in the theme box loads
 * it. The pickers on the Images, Buttons, Colors and Sounds tabs write into its fields, and Save,
 * Create, Import, Export and Delete act on stored themes through it. The pickers first read files
 * into scratch members and copy them into the theme only when every file has been read.
 * updateScreen redraws the previews after a load. m_fillingBox and m_loadedRow keep refills and
 * typing from loading a theme. saving keeps deletions reported during Save and Import from being
 * passed on. The live theme reloads when a theme of its name is stored.
 */
#include "ui/themeeditor/themeWindow.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include "core/ColorDialogs.h"
#include "core/FileDialogs.h"
#include "core/Globals.h"
#include "core/Notifier.h"
#include "prefs/Preferences.h"
#include "sound/PcmAudio.h"
#include "sound/SoundDecoder.h"
#include "texts/JoinedTexts.h"
#include "texts/Translations.h"
#include "themes/theme.h"

#define BRENMOOR_CONTROLS "ui/themeeditor/themeWindow.def"
#define BRENMOOR_CONTROL_OWNER themeWindow
#include "ui/widgets/ControlDefinitions.inc"

namespace {

// The largest side, in pixels, that scalePicture and maskedComposite accept for a box or a
// picture.
constexpr int kPictureSideLimit = 32767;

// One factory serves every editor window and lasts for the program's life. setAudioOutputFactory
// replaces it, and while it is empty playSound falls back to the device output.
AudioOutputFactory& audioOutputFactory()
{
    static AudioOutputFactory factory;
    return factory;
}

/// The notice window over an action of the editor, up until the action is done; it never
/// blocks and reports nothing back.
class BusyNotice
{
public:
    // The notice is asked for with a time of 100 and shown at once. The destructor times it out
    // when the action's scope ends, early returns included.
    explicit BusyNotice(const QString& text)
        : m_notice(GM_TimedNotice(text, 100))
    {
        m_notice->show();
    }

    ~BusyNotice()
    {
        m_notice->timeOut();
    }

    /// The action is done and its notice goes now, before a message box or for a file dialog's
    /// quick end.
    void close()
    {
        m_notice->timeOut();
        m_notice->close();
    }

private:
    std::shared_ptr<TimedNotice> m_notice;
};

struct ColourRow
{
    // Gives the row's caption; the list calls it with an empty text.
    QString (*caption)(const QString&);
    // The theme field that the row shows and edits, reached through a pointer to member.
    QColor theme::*field;
};

// The Colors list: the row's position alone links it to its field, so the rows are never sorted.
const ColourRow kColourRows[] = {
    {&Translations::t_defaultbackground, &theme::backgroundColor},
    {&Translations::t_defaulttext, &theme::defaultText},
    {&Translations::t_mainscreentext, &theme::mainScreenText},
    {&Translations::t_racescreentext, &theme::raceScreenText},
    {&Translations::t_generalconfigscreentext, &theme::generalConfigScreenText},
    {&Translations::t_statisticsscreentext, &theme::statisticsScreenText},
    {&Translations::t_raceconfigscreentext1, &theme::raceConfigScreenText1},
    {&Translations::t_raceconfigscreentext2, &theme::raceConfigScreenText2},
    {&Translations::t_raceconfigscreentext3, &theme::raceConfigScreenText3},
    {&Translations::t_editracerscreentext1, &theme::editRacerScreenText1},
    {&Translations::t_editracerscreentext2, &theme::editRacerScreenText2},
    {&Translations::t_navigationbuttons, &theme::navigationText},
    {&Translations::t_documentationbuttons, &theme::topicText},
};

/// The theme's count-down pictures by slot: 0 to 5 seconds, then the one for 6 and more.
QImage theme::*const kCountdowns[] = {
    &theme::countdown0,
    &theme::countdown1,
    &theme::countdown2,
    &theme::countdown3,
    &theme::countdown4,
    &theme::countdown5,
    &theme::countdown10,
};

// The slot of countdown10, both in kCountdowns and in pickCountdown's canvas list.
constexpr int kSixAndMore = 6;

/// A side computed as the design does it: in double precision, the fraction dropped, and never
/// below one pixel (a very thin picture would otherwise ask for a picture of no size).
int fittedSide(double side)
{
    // Example: 43.5 gives 43, and 0.4 gives 1.
    return std::max(1, static_cast<int>(side));
}

QImage blankPicture(int width, int height)
{
    QImage blank(width, height, QImage::Format_ARGB32_Premultiplied);
    // The fill is transparent, so parts of a box that a picture does not reach show nothing.
    blank.fill(Qt::transparent);
    return blank;
}

QImage stretched(const QImage& picture, int width, int height)
{
    QImage result = blankPicture(width, height);
    QPainter g(&result);
    g.setRenderHint(QPainter::SmoothPixmapTransform);
    // The whole picture fills the whole result. Its ratio is kept only when the caller's width and
    // height keep it.
    g.drawImage(QRect(0, 0, width, height), picture);
    return result;
}

} // namespace

themeWindow::themeWindow(Preferences& preferences, theme& liveTheme, QWidget* parent)
    : DesignedWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_preferences(preferences)
    , m_liveTheme(liveTheme)
{
    setObjectName(QStringLiteral("themeWindow"));
    // Closing deletes the window and, as its child, m_tempTheme.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Translations::t_managethemes());
    setFixedSize(kWindowSize);

    // The working theme is made among the controls, after the theme label, with the designed
    // colours of the editor; topicText keeps the theme's own black.
    m_tempTheme = new theme(this);
    m_tempTheme->setObjectName(QStringLiteral("tempTheme"));
    m_tempTheme->useDesignedTextColours();
    // Deletions go through tempTheme_themeDeleted. It may reset the club's theme, then passes the
    // name on as themeUnlisted.
    connect(m_tempTheme, &theme::themeDeleted, this, &themeWindow::tempTheme_themeDeleted);
    // Every row the editor stores is listed by its name: Create, and Save of a name (the list
    // keeps a name once).
    connect(m_tempTheme, &theme::themeCreated, this, &themeWindow::themeListed);
    // A themeChanged drops the sound files picked in this editor; see tempTheme_themeChanged.
    connect(m_tempTheme, &theme::themeChanged, this, &themeWindow::tempTheme_themeChanged);

    buildControls(QPoint(0, 0));
    // The pages are numbered in this order: 0 Images, 1 Buttons, 2 Colors, 3 Sounds.
    TabPanel_Theme()->addPage(TabPage_Images(), Translations::t_images());
    TabPanel_Theme()->addPage(TabPage_Buttons(), Translations::t_buttons());
    TabPanel_Theme()->addPage(TabPage_Colors(), Translations::t_colors());
    TabPanel_Theme()->addPage(TabPage_Sounds(), Translations::t_sounds());
    TabPanel_Theme()->setValue(0);
    // Enter in the theme box must not list a typed name: only stored themes are rows.
    PopupMenu_ThemeSelect()->setInsertPolicy(QComboBox::NoInsert);

    runOpenHandlers();
    Event_Open();
}

themeWindow::~themeWindow() = default;

void themeWindow::setAudioOutputFactory(AudioOutputFactory factory)
{
    // An empty factory sends later players to the device output. A player this window has already
    // made is kept.
    audioOutputFactory() = std::move(factory);
}

void themeWindow::Event_Open()
{
    m_tempTheme->themeDB = G_Database;
}

// ---- loading and saving ------------------------------------------------------------------

void themeWindow::load(const QString& name)
{
    // An empty name loads nothing. Otherwise the notice stays up while the theme loads and the
    // previews redraw.
    if (name.isEmpty()) {
        return;
    }
    BusyNotice notice(Translations::t_loading());
    m_tempTheme->set(name);
    updateScreen();
}

void themeWindow::populateThemePopup()
{
    const QStringList names = m_tempTheme->listThemes();
    ComboBox* box = PopupMenu_ThemeSelect();
    // m_fillingBox keeps the change handler from loading rows while the box is cleared and
    // refilled. The box ends with no row and no text.
    m_fillingBox = true;
    box->clear();
    box->addItems(names);
    box->setCurrentIndex(-1);
    box->setEditText(QString());
    m_fillingBox = false;
    // With no row marked as loaded, choosing any row next loads it, even a row with the old loaded
    // row's number.
    m_loadedRow = -1;
}

void themeWindow::save()
{
    // The box's text names the theme to store: either a chosen row or a typed name.
    const QString name = PopupMenu_ThemeSelect()->currentText();
    if (name.isEmpty()) {
        GM_MsgBox(Translations::t_pleaseselectthemetoedit());
    } else if (QString error; !m_tempTheme->save(name, &error)) {
        if (!error.isEmpty()) {
            GM_MsgBox(error);
        }
    } else if (m_tempTheme->storedName(name) == m_liveTheme.themeName) {
        // The main window shows the theme just stored: it shows the stored version at once.
        m_liveTheme.set(m_liveTheme.themeName);
    }
    // saving is cleared only once save has returned. While it was set, tempTheme_themeDeleted
    // passed no deletion on.
    saving = false;
}

void themeWindow::tempTheme_themeChanged()
{
    struct PickedSound
    {
        Sound theme::*sound;
        QString theme::*text;
        QString theme::*file;
    };

    // Each entry names a sound, its stored text and the file picked for it in this editor by
    // pickSound.
    static const PickedSound sounds[] = {
        {&theme::startingHorn, &theme::S_startingHorn, &theme::F_startingHorn},
        {&theme::endingHorn, &theme::S_endingHorn, &theme::F_endingHorn},
        {&theme::lapBeep, &theme::S_lapBeep, &theme::F_lapBeep},
        {&theme::countdownBeep, &theme::S_countdownBeep, &theme::F_countdownBeep},
    };
    for (const PickedSound& picked : sounds) {
        // Example: after Browse for the lap beep, F_lapBeep holds the file's path. On the next
        // themeChanged the path is cleared and lapBeep is decoded again from S_lapBeep. Sounds
        // with no picked file keep what the theme loaded.
        if ((m_tempTheme->*picked.file).isEmpty()) {
            continue;
        }
        // The loaded theme's stored sound stands again, so what plays is what would be stored.
        (m_tempTheme->*picked.file).clear();
        m_tempTheme->*picked.sound = theme::stringToSound(m_tempTheme->*picked.text);
    }
}

void themeWindow::showScaleBackground(bool on)
{
    CheckBox_ScaleBackground()->setChecked(on);
}

void themeWindow::updateScreen()
{
    const theme& t = *m_tempTheme;
    // The colour list repaints so its rows show the loaded colours.
    Listbox_ItemColors()->viewport()->update();

    // A null picture leaves the canvas's old backdrop in place, and so does each helper below.
    auto fitted = [](Canvas* canvas, const QImage& picture) {
        if (!picture.isNull()) {
            canvas->setBackdrop(scalePicture(picture, canvas->width(), canvas->height()));
        }
    };
    // The helper needs both face and mask. With fit, the composite is scaled into the canvas;
    // without it, the composite shows at its own size.
    auto composite = [](Canvas* canvas, const QImage& face, const QImage& mask, bool fit) {
        if (face.isNull() || mask.isNull()) {
            return;
        }
        const QImage made = maskedComposite(face, mask);
        if (made.isNull()) {
            return;
        }
        canvas->setBackdrop(fit ? scalePicture(made, canvas->width(), canvas->height()) : made);
    };
    // A navigation face is shown only when its mouse-over picture exists, and always at its own
    // size.
    auto navigation = [&composite](Canvas* canvas, const QImage& face, const QImage& mask, const QImage& over) {
        if (!over.isNull()) {
            composite(canvas, face, mask, false);
        }
    };

    fitted(Canvas_Background(), t.backgroundImage);
    composite(Canvas_EmptyRacer(), t.emptyRacer, t.emptyRacer_Mask, false);
    composite(Canvas_MainLogo(), t.mainLogo, t.mainLogo_Mask, true);
    navigation(Canvas_MainButton(), t.main_Button, t.main_Mask, t.main_MouseOver);
    navigation(Canvas_RaceButton(), t.raceScreen_Button, t.raceScreen_Mask, t.raceScreen_MouseOver);
    navigation(Canvas_GCButton(), t.generalConfig_Button, t.generalConfig_Mask, t.generalConfig_MouseOver);
    navigation(Canvas_RCButton(), t.raceConfig_Button, t.raceConfig_Mask, t.raceConfig_MouseOver);
    navigation(Canvas_ERButton(), t.editRacers_Button, t.editRacers_Mask, t.editRacers_MouseOver);
    navigation(Canvas_StatButton(), t.statistics_Button, t.statistics_Mask, t.statistics_MouseOver);
    navigation(Canvas_NavigationButton(), t.navigation_Button, t.navigation_Mask, t.navigation_MouseOver);
    // The check box follows the loaded theme's scaleBackground.
    showScaleBackground(t.scaleBackground);
    fitted(Canvas_Countdown0(), t.countdown0);
    fitted(Canvas_Countdown1(), t.countdown1);
    fitted(Canvas_Countdown2(), t.countdown2);
    fitted(Canvas_Countdown3(), t.countdown3);
    fitted(Canvas_Countdown4(), t.countdown4);
    fitted(Canvas_Countdown5(), t.countdown5);
    fitted(Canvas_Countdown10(), t.countdown10);
    composite(Canvas_GettingStarted(), t.gettingStarted_Button, t.gettingStarted_Mask, true);
    composite(Canvas_SetUp(), t.setUp_Button, t.setUp_Mask, true);
    composite(Canvas_StartARace(), t.startARace_Button, t.startARace_Mask, true);
    composite(Canvas_AdvancedTopics(), t.advancedTopics_Button, t.advancedTopics_Mask, true);
    composite(Canvas_Topic(), t.topic_Button, t.topic_Mask, false);
}

// ---- pictures ----------------------------------------------------------------------------

QImage themeWindow::scalePicture(const QImage& picture, int width, int height)
{
    // A box side outside 1 to 32767 gives a 1 by 1 blank. A null or oversized picture gives a
    // blank of the box's size.
    if (width < 1 || height < 1 || width > kPictureSideLimit || height > kPictureSideLimit) {
        return blankPicture(1, 1);
    }
    if (picture.isNull() || picture.width() < 1 || picture.height() < 1 || picture.width() > kPictureSideLimit ||
        picture.height() > kPictureSideLimit) {
        return blankPicture(width, height);
    }
    const double boxRatio = double(width) / double(height);
    const double pictureRatio = double(picture.width()) / double(picture.height());
    int fittedWidth = width;
    int fittedHeight = height;
    // Comparing the two ratios picks the limiting side. Example: a 400 by 100 picture in a 174 by
    // 63 box (ratio 2.76 < 4) becomes 174 wide and 100 / (400 / 174) = 43.5, so 43, high. A 100 by
    // 80 picture in the same box becomes 78 by 63.
    if (boxRatio < pictureRatio) {
        fittedHeight = fittedSide(picture.height() / (double(picture.width()) / width));
    } else {
        fittedWidth = fittedSide(picture.width() / (double(picture.height()) / height));
    }
    return stretched(picture, fittedWidth, fittedHeight);
}

QImage themeWindow::maskedComposite(const QImage& face, const QImage& mask)
{
    if (face.isNull() || face.width() > kPictureSideLimit || face.height() > kPictureSideLimit) {
        return QImage();
    }
    // The copy is not premultiplied, so alpha can be set pixel by pixel without touching the
    // colours. A null mask returns the face in this format with no other change.
    QImage result = face.convertToFormat(QImage::Format_ARGB32);
    if (mask.isNull()) {
        return result;
    }
    // The mask plane starts opaque; the mask picture drawn into it at its own size decides
    // where it reaches: white is transparent, black opaque, as the main window reads masks.
    QImage plane(face.size(), QImage::Format_Grayscale8);
    // Where a mask smaller than the face does not reach, the face stays opaque. A larger mask is
    // cut to the face's size.
    plane.fill(Qt::black);
    {
        QPainter g(&plane);
        g.drawImage(0, 0, mask.convertToFormat(QImage::Format_Grayscale8));
    }
    for (int y = 0; y < result.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        const uchar* maskLine = plane.constScanLine(y);
        for (int x = 0; x < result.width(); ++x) {
            // Alpha is 255 minus the mask's grey: white (255) gives 0, black gives 255, and grey
            // 128 gives 127.
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 - maskLine[x]);
        }
    }
    // The result is returned premultiplied.
    return result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage themeWindow::backgroundPreview(const QImage& picture)
{
    // Pictures that fit within 176 by 110 show at their own size; larger ones are fitted against
    // the box's ratio, 1.6. Example: 1600 by 1200 (ratio 1.33) gets height 110 and width 1600 /
    // (1200 / 110) = 146.67, so 146.
    if (picture.width() <= 176 && picture.height() <= 110) {
        return picture;
    }
    const double w = picture.width();
    const double h = picture.height();
    if (w / h > 1.6) {
        return stretched(picture, 176, fittedSide(h / (w / 176)));
    }
    return stretched(picture, fittedSide(w / (h / 110)), 110);
}

QImage themeWindow::readPicture(const QString& path)
{
    QImageReader reader(path);
    // Auto transform turns the picture by its stored orientation. A null image means the file
    // could not be read.
    reader.setAutoTransform(true);
    return reader.read();
}

bool themeWindow::selectImage(const QString& title, Canvas* canvas)
{
    // An empty path returns false and changes nothing.
    const QString path = GM_OpenPicture(title, GM_PathBeside(QStringLiteral("theme")));
    if (path.isEmpty()) {
        return false;
    }
    const QImage picture = readPicture(path);
    if (picture.isNull()) {
        // The old picture stays in place, in the theme and in the preview.
        return false;
    }
    // imagePicture keeps the picture as read, for the caller to store. The preview gets a
    // premultiplied copy fitted into the canvas.
    imagePicture = picture;
    canvas->setBackdrop(
        scalePicture(picture.convertToFormat(QImage::Format_ARGB32_Premultiplied), canvas->width(), canvas->height()));
    return true;
}

bool themeWindow::selectImageAndMask(const QString& name, Canvas* canvas)
{
    const QString imagePath =
        GM_OpenPicture(Translations::imageFileDialogTitle(name), GM_PathBeside(QStringLiteral("theme")));
    if (imagePath.isEmpty()) {
        return false;
    }
    // The mask dialog starts at the picture's path. The mask is read only when the picture was
    // read, and nothing is kept unless both were.
    const QString maskPath = GM_OpenPicture(Translations::maskFileDialogTitle(name), imagePath);
    if (maskPath.isEmpty()) {
        return false;
    }
    const QImage picture = readPicture(imagePath);
    const QImage mask = picture.isNull() ? QImage() : readPicture(maskPath);
    if (picture.isNull() || mask.isNull()) {
        return false;
    }
    imagePicture = picture;
    imageMask = mask;
    // The preview is the composite at the picture's own size.
    canvas->setBackdrop(maskedComposite(picture, mask));
    return true;
}

bool themeWindow::selectButtonImages(const QString& prompt, Canvas* canvas)
{
    const QString facePath =
        GM_OpenPicture(Translations::buttonImageFileDialogTitle(prompt), GM_PathBeside(QStringLiteral("theme")));
    if (facePath.isEmpty()) {
        return false;
    }
    // Each dialog starts where the one before it ended.
    const QString maskPath = GM_OpenPicture(Translations::buttonMaskFileDialogTitle(prompt), facePath);
    if (maskPath.isEmpty()) {
        return false;
    }
    const QString overPath = GM_OpenPicture(Translations::buttonMouseOverFileDialogTitle(prompt), maskPath);
    if (overPath.isEmpty()) {
        return false;
    }
    // All three must be pictures: a face without its mouse-over picture would make the theme
    // look complete while the main window cannot show it.
    const QImage face = readPicture(facePath);
    const QImage mask = face.isNull() ? QImage() : readPicture(maskPath);
    const QImage over = mask.isNull() ? QImage() : readPicture(overPath);
    if (face.isNull() || mask.isNull() || over.isNull()) {
        return false;
    }
    // The scratch members change only when all three pictures were read, so a false return leaves
    // them as they were.
    themeButton = face;
    themeButtonMask = mask;
    themeButtonMouseOver = over;
    canvas->setBackdrop(maskedComposite(face, mask));
    return true;
}

void themeWindow::selectBackgroundImage()
{
    const QString path = GM_OpenPicture(Translations::t_selectanimagefile(), GM_PathBeside(QStringLiteral("theme")));
    if (path.isEmpty()) {
        return;
    }
    // Reads the file as readPicture does, but reports an unreadable file itself and writes the
    // theme at once rather than through a scratch member.
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        // The old background stays, in the theme and in the preview.
        GM_MsgBox(Translations::t_selectanimagefile() + QStringLiteral(": \"") + QFileInfo(path).fileName() +
                  QStringLiteral("\" is no picture that can be read"));
        return;
    }
    m_tempTheme->backgroundImage = picture;
    // The preview uses backgroundPreview's 176 by 110 fit, not the canvas's size.
    Canvas_Background()->setBackdrop(backgroundPreview(picture));
}

void themeWindow::selectMainLogo()
{
    // A cancelled or unreadable choice shows one message and leaves the theme's logo as it was.
    if (!selectImageAndMask(Translations::t_mainlogo(), Canvas_MainLogo())) {
        GM_MsgBox(Translations::t_pleaseselectimageandmask());
        return;
    }
    m_tempTheme->mainLogo = imagePicture;
    m_tempTheme->mainLogo_Mask = imageMask;
    const QImage& logo = imagePicture;
    // The preview box is 174 by 63 whatever the canvas's size. A logo that fits in it is shown as
    // read.
    if (logo.width() <= 174 && logo.height() <= 63) {
        Canvas_MainLogo()->setBackdrop(logo);
        return;
    }
    const double w = logo.width();
    const double h = logo.height();
    int width = 174;
    int height = 63;
    // Example: a 348 by 63 logo (ratio 5.5 > 2.76) becomes 174 wide and 63 / (348 / 174) = 31.5,
    // so 31, high.
    if (w / h > 174.0 / 63.0) {
        height = fittedSide(h / (w / 174));
    } else {
        width = fittedSide(w / (h / 63));
    }
    // The mask is stretched from the logo's rectangle, not its own, so the two stay aligned.
    const QImage mask = imageMask.copy(0, 0, logo.width(), logo.height());
    Canvas_MainLogo()->setBackdrop(maskedComposite(stretched(logo, width, height), stretched(mask, width, height)));
}

void themeWindow::pickCountdown(int slot)
{
    static Canvas* (themeWindow::*const canvases[])() const = {&themeWindow::Canvas_Countdown0,
                                                               &themeWindow::Canvas_Countdown1,
                                                               &themeWindow::Canvas_Countdown2,
                                                               &themeWindow::Canvas_Countdown3,
                                                               &themeWindow::Canvas_Countdown4,
                                                               &themeWindow::Canvas_Countdown5,
                                                               &themeWindow::Canvas_Countdown10};
    // slot must be 0 to 6. It indexes both this list and kCountdowns without a check, and slot 6
    // is the picture for 6 seconds and more.
    if (selectImage(Translations::countdownPictureDialogTitle(slot), (this->*canvases[slot])())) {
        m_tempTheme->*kCountdowns[slot] = imagePicture;
    } else {
        // Cancelling the dialog also shows this message.
        GM_MsgBox(Translations::t_pleaseselectimage());
    }
}

void themeWindow::pickEmptyRacer()
{
    // The picture and its mask move into the theme together, or neither does.
    if (selectImageAndMask(Translations::t_empty(), Canvas_EmptyRacer())) {
        m_tempTheme->emptyRacer = imagePicture;
        m_tempTheme->emptyRacer_Mask = imageMask;
    } else {
        GM_MsgBox(Translations::t_pleaseselectimageandmask());
    }
}

void themeWindow::pickNavigationFace(
    const QString& prompt, Canvas* canvas, QImage theme::*button, QImage theme::*mask, QImage theme::*mouseOver)
{
    // All three pictures move into the theme together, through the field pointers that the slot
    // macros pass.
    if (selectButtonImages(prompt, canvas)) {
        m_tempTheme->*button = themeButton;
        m_tempTheme->*mask = themeButtonMask;
        m_tempTheme->*mouseOver = themeButtonMouseOver;
    } else {
        GM_MsgBox(Translations::t_pleaseselect3images());
    }
}

void themeWindow::pickTopicFace(const QString& prompt, Canvas* canvas, QImage theme::*button, QImage theme::*mask)
{
    if (selectImageAndMask(prompt, canvas)) {
        m_tempTheme->*button = imagePicture;
        m_tempTheme->*mask = imageMask;
    } else {
        GM_MsgBox(Translations::t_pleaseselectimageandmask());
    }
}

// ---- sounds ------------------------------------------------------------------------------

bool themeWindow::selectSound(const QString& prompt)
{
    // The flag is cleared first, so pickSound can tell a refused file, reported here already, from
    // a cancelled dialog.
    m_soundRefused = false;
    const QString path = GM_FileDialogs()->openFile(
        QStringLiteral("Select the ") + prompt + QStringLiteral(" sound file"), GM_PathBeside(QStringLiteral("theme")));
    if (path.isEmpty()) {
        return false;
    }
    QFile file(path);
    // When the file yields no bytes, the message shows the file's error text instead of the
    // decoder's reason.
    const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    QString reason;
    if (SoundDecoder::decode(bytes, &reason).isNull()) {
        // Stored, it would stay silent in every race; refused now, the old sound stays.
        m_soundRefused = true;
        GM_MsgBox(QStringLiteral("The file \"%1\" is no sound that can be played (%2). Please pick a WAV, AIFF, "
                                 "FLAC, Ogg Vorbis or MP3 file.")
                      .arg(QFileInfo(path).fileName(), bytes.isEmpty() ? file.errorString() : reason));
        return false;
    }
    // The path and the sound made from the same bytes wait in scratch members until pickSound
    // copies them.
    soundFolderItem = path;
    soundBinary = GM_MakeSound(bytes);
    return true;
}

void themeWindow::pickSound(const char* prompt, Sound theme::*sound, QString theme::*file)
{
    if (selectSound(QLatin1String(prompt))) {
        m_tempTheme->*sound = soundBinary;
        m_tempTheme->*file = soundFolderItem;
    } else if (!m_soundRefused) {
        GM_MsgBox(Translations::t_pleaseselectsound());
    }
}

void themeWindow::playSound(const Sound& sound)
{
    if (!sound) {
        return;
    }
    // The sound is decoded again at each play; one that does not decode plays nothing.
    const PcmAudio audio = SoundDecoder::decode(*sound);
    if (audio.isNull()) {
        return;
    }
    if (!m_player) {
        // The player is made at the first play and then reused. A non-empty factory comes before
        // the device output.
        m_player = audioOutputFactory() ? audioOutputFactory()() : GM_MakeDeviceAudioOutput();
    }
    // No audio device: the sound stays silent, as every sound of the program does then.
    if (m_player) {
        m_player->start(audio);
    }
}

// ---- colours -----------------------------------------------------------------------------

QColor* themeWindow::colourOfRow(int row) const
{
    // Rows outside the thirteen colour rows have no field and give null.
    if (row < 0 || row >= int(std::size(kColourRows))) {
        return nullptr;
    }
    return &(m_tempTheme->*kColourRows[row].field);
}

void themeWindow::Listbox_ItemColors_Open(Listbox* control)
{
    control->removeAllRows();
    control->setHeadings({Translations::t_itemcolors()});
    for (const ColourRow& row : kColourRows) {
        control->addRow({row.caption(QString())});
    }
}

bool themeWindow::Listbox_ItemColors_CellTextPaint(Listbox* control, QPainter& g, int row, int, int, int)
{
    const QColor* colour = colourOfRow(row);
    // A row without a field draws in black.
    const QColor shown = colour ? *colour : QColor(0, 0, 0);
    // Only pure white, with alpha ignored, gets the black backdrop. It is filled over the
    // viewport's size from the cell's origin.
    if (shown.red() == 255 && shown.green() == 255 && shown.blue() == 255) {
        // White text stays readable on a black cell.
        g.fillRect(QRect(0, 0, control->viewport()->width(), control->viewport()->height()), Qt::black);
    }
    g.setPen(shown);
    return false;
}

bool themeWindow::Listbox_ItemColors_CellClick(Listbox* control, int row, int, int, int)
{
    const QString prompt = QStringLiteral("Select a Color");
    const QColor start(0, 0, 0);
    // The dialog always starts at black, not at the row's colour.
    const std::optional<QColor> picked = GM_PickColor(prompt, start);
    if (picked) {
        // The picked colour is stored opaque, with its alpha dropped. A row without a field
        // changes nothing, but the list still repaints.
        if (QColor* colour = colourOfRow(row)) {
            *colour = QColor(picked->red(), picked->green(), picked->blue());
        }
        control->viewport()->update();
    }
    return false;
}

// ---- theme list actions ------------------------------------------------------------------

void themeWindow::PopupMenu_ThemeSelect_Open(ComboBox* control)
{
    // Filled as in populateThemePopup, with m_fillingBox guarding the refill.
    const QStringList names = m_tempTheme->listThemes();
    m_fillingBox = true;
    control->clear();
    control->addItems(names);
    control->setCurrentIndex(-1);
    control->setEditText(QString());
    m_fillingBox = false;
    // The editor opens on the theme the main window shows.
    const int row = names.indexOf(m_liveTheme.themeName);
    if (row >= 0 && !m_liveTheme.themeName.isEmpty()) {
        control->setCurrentIndex(row);
    }
}

void themeWindow::PopupMenu_ThemeSelect_Change(ComboBox* control)
{
    // Only a chosen row loads its theme: typing a name (for Create or Save) must not throw away
    // the edits made so far by loading a theme at every key.
    const int row = control->currentIndex();
    // Example: with row 2, "Club", loaded, typing "Club2" keeps row 2 current but makes the texts
    // differ, so nothing loads. Choosing row 2 again is ignored too.
    if (m_fillingBox || row < 0 || row == m_loadedRow || control->currentText() != control->itemText(row)) {
        return;
    }
    m_loadedRow = row;
    load(control->currentText());
}

void themeWindow::PushButton_New_Action(PushButton*)
{
    saving = false;
    // saving is cleared first, so any deletion reported during Create is passed on.
    const QString name = PopupMenu_ThemeSelect()->currentText();
    if (name.isEmpty()) {
        GM_MsgBox(Translations::t_pleaseenteruniquethemename());
        return;
    }
    // A theme name is one name whatever its letter case.
    if (!m_tempTheme->storedName(name).isEmpty()) {
        GM_MsgBox(Translations::t_pleaseenteruniquethemename());
        return;
    }
    BusyNotice notice(Translations::t_creating());
    // With no theme loaded yet, the new theme starts from the default theme, which is loaded and
    // shown first.
    if (m_tempTheme->themeName.isEmpty()) {
        m_tempTheme->set(theme::defaultThemeName());
        updateScreen();
    }
    QString error;
    if (!m_tempTheme->create(name, &error)) {
        // The notice goes before any message box.
        notice.close();
        if (!error.isEmpty()) {
            GM_MsgBox(error);
        }
    } else {
        // The created theme is the loaded row now, so choosing the theme loaded before loads it
        // again rather than leaving these edits under its name for the next Save.
        m_fillingBox = true;
        PopupMenu_ThemeSelect()->addItem(name);
        m_loadedRow = PopupMenu_ThemeSelect()->count() - 1;
        PopupMenu_ThemeSelect()->setCurrentIndex(m_loadedRow);
        PopupMenu_ThemeSelect()->setEditText(name);
        m_fillingBox = false;
    }
}

void themeWindow::PushButton_Delete_Action(PushButton*)
{
    saving = false;
    // Delete finds its theme as the club's chosen theme is found, so both name the same row.
    m_clubThemeBeforeDelete = m_tempTheme->storedName(m_preferences.readS(QStringLiteral("themeName")));
    QString error;
    // The box's text names the theme to delete. A failure with an empty error text shows nothing.
    if (!m_tempTheme->deleteTheme(PopupMenu_ThemeSelect()->currentText(), false, &error) && !error.isEmpty()) {
        GM_MsgBox(error);
    }
    // Cleared afterwards, so only deletions reported during this Delete can reset the club's
    // theme. The refill then leaves no row chosen.
    m_clubThemeBeforeDelete.clear();
    populateThemePopup();
}

void themeWindow::tempTheme_themeDeleted(const QString& name)
{
    // Deletions reported while saving is set are not passed on.
    if (saving) {
        return;
    }
    if (!name.isEmpty() && name == m_clubThemeBeforeDelete) {
        // The club's preference falls back to the default theme's name before defaultThemeChosen
        // is emitted.
        m_preferences.write(QStringLiteral("themeName"), theme::defaultThemeName());
        emit defaultThemeChosen();
    }
    emit themeUnlisted(name);
}

void themeWindow::PushButton_Import_Action(PushButton*)
{
    BusyNotice notice(Translations::t_importing());
    // saving stays set after Import. Until Save, Create, Export or Delete clears it, no deletion
    // is passed on.
    saving = true;
    QString error;
    // GM_Question lets importTheme ask the user. An empty name means nothing was imported.
    const QString name = m_tempTheme->importTheme(GM_Question, &error);
    if (name.isEmpty()) {
        // A failure closes the notice, shows any error text and then the general message.
        notice.close();
        if (!error.isEmpty()) {
            GM_MsgBox(error);
        }
        GM_MsgBox(QStringLiteral("Error, theme was not imported"));
    } else {
        populateThemePopup();
        ComboBox* box = PopupMenu_ThemeSelect();
        m_fillingBox = true;
        // The row is found by exact, case-sensitive text. m_fillingBox keeps the selection from
        // starting a load, since set and updateScreen follow here.
        const int row = box->findText(name, Qt::MatchFixedString | Qt::MatchCaseSensitive);
        box->setCurrentIndex(row);
        box->setEditText(name);
        m_fillingBox = false;
        m_loadedRow = row;
        m_tempTheme->set(name);
        updateScreen();
        // An overwritten theme is listed already; the list keeps a name once.
        emit themeListed(name);
    }
    // Runs after both branches, but only a non-empty name that matches the live theme reloads it.
    if (!name.isEmpty() && name == m_liveTheme.themeName) {
        m_liveTheme.set(m_liveTheme.themeName);
    }
}

void themeWindow::PushButton_Export_Action(PushButton*)
{
    saving = false;
    BusyNotice notice(Translations::t_exporting());
    QString error;
    // The box's text names the theme to export.
    const bool exported = m_tempTheme->exportTheme(PopupMenu_ThemeSelect()->currentText(), &error);
    notice.close();
    if (!exported && !error.isEmpty()) {
        GM_MsgBox(error);
    }
}

void themeWindow::PushButton_Save_Action(BevelButton*)
{
    // saving is set before save(), so deletions reported during it are not passed on. The notice
    // lasts until this handler returns.
    saving = true;
    BusyNotice notice(Translations::t_saving());
    save();
}

// ---- Sounds tab --------------------------------------------------------------------------

void themeWindow::PushButton_SHPlay_Action(PushButton*)
{
    // Each Play decodes the sound that the working theme holds now, whether picked or loaded.
    playSound(m_tempTheme->startingHorn);
}

void themeWindow::PushButton_SHBrowse_Action(PushButton*)
{
    // Each Browse passes its sound's decoded field and picked-file field. The S_ text fields stay
    // as loaded.
    pickSound("Starting Horn", &theme::startingHorn, &theme::F_startingHorn);
}

void themeWindow::PushButton_EHPlay_Action(PushButton*)
{
    playSound(m_tempTheme->endingHorn);
}

void themeWindow::PushButton_EHBrowse_Action(PushButton*)
{
    pickSound("Ending Horn", &theme::endingHorn, &theme::F_endingHorn);
}

void themeWindow::PushButton_LBPlay_Action(PushButton*)
{
    playSound(m_tempTheme->lapBeep);
}

void themeWindow::PushButton_LBBrowse_Action(PushButton*)
{
    pickSound("Lap Beep", &theme::lapBeep, &theme::F_lapBeep);
}

void themeWindow::PushButton_CDPlay_Action(PushButton*)
{
    playSound(m_tempTheme->countdownBeep);
}

void themeWindow::PushButton_CDBrowse_Action(PushButton*)
{
    pickSound("Countdown Beep", &theme::countdownBeep, &theme::F_countdownBeep);
}

// ---- Images tab --------------------------------------------------------------------------

void themeWindow::PushButton_BackgroundBrowse_Action(PushButton*)
{
    selectBackgroundImage();
}

bool themeWindow::Canvas_Background_MouseDown(Canvas*, int, int)
{
    // A click on the preview opens the same dialog as the Browse button.
    selectBackgroundImage();
    return false;
}

void themeWindow::CheckBox_ScaleBackground_Action(CheckBox* control)
{
    // The theme follows the box at once; updateScreen sets the box back from a loaded theme.
    m_tempTheme->scaleBackground = control->isChecked();
}

void themeWindow::PushButton_MainLogo_Action(PushButton*)
{
    selectMainLogo();
}

bool themeWindow::Canvas_MainLogo_MouseDown(Canvas*, int, int)
{
    selectMainLogo();
    return false;
}

void themeWindow::PushButton_EmptyRacer_Action(PushButton*)
{
    pickEmptyRacer();
}

bool themeWindow::Canvas_EmptyRacer_MouseDown(Canvas*, int, int)
{
    pickEmptyRacer();
    return false;
}

// The seven count-down slots differ only in their number.
#define BRENMOOR_COUNTDOWN_SLOT(n, slot)                                                                               \
    void themeWindow::PushButton_Countdown##n##_Action(PushButton*)                                                    \
    {                                                                                                                  \
        pickCountdown(slot);                                                                                           \
    }                                                                                                                  \
    bool themeWindow::Canvas_Countdown##n##_MouseDown(Canvas*, int, int)                                               \
    {                                                                                                                  \
        pickCountdown(slot);                                                                                           \
        return false;                                                                                                  \
    }                                                                                                                  \
    void themeWindow::StaticText_Countdown##n##_Open(Label* control)                                                   \
    {                                                                                                                  \
        control->setText(Translations::countdownPictureLabel(slot));                                                   \
    }

// Slot 10's controls use slot kSixAndMore, so they edit countdown10, the picture for 6 seconds and
// more.
BRENMOOR_COUNTDOWN_SLOT(0, 0)
BRENMOOR_COUNTDOWN_SLOT(1, 1)
BRENMOOR_COUNTDOWN_SLOT(2, 2)
BRENMOOR_COUNTDOWN_SLOT(3, 3)
BRENMOOR_COUNTDOWN_SLOT(4, 4)
BRENMOOR_COUNTDOWN_SLOT(5, 5)
BRENMOOR_COUNTDOWN_SLOT(10, kSixAndMore)
#undef BRENMOOR_COUNTDOWN_SLOT

// ---- Buttons tab and the hidden slots ----------------------------------------------------

#define BRENMOOR_NAVIGATION_SLOT(button, canvas, text, field)                                                          \
    void themeWindow::button##_Action(PushButton*)                                                                     \
    {                                                                                                                  \
        pickNavigationFace(                                                                                            \
            Translations::text(), canvas(), &theme::field##_Button, &theme::field##_Mask, &theme::field##_MouseOver);  \
    }                                                                                                                  \
    bool themeWindow::canvas##_MouseDown(Canvas*, int, int)                                                            \
    {                                                                                                                  \
        pickNavigationFace(                                                                                            \
            Translations::text(), canvas(), &theme::field##_Button, &theme::field##_Mask, &theme::field##_MouseOver);  \
        return false;                                                                                                  \
    }

#define BRENMOOR_TOPIC_SLOT(button, canvas, text, field)                                                               \
    void themeWindow::button##_Action(PushButton*)                                                                     \
    {                                                                                                                  \
        pickTopicFace(Translations::text(), canvas(), &theme::field##_Button, &theme::field##_Mask);                   \
    }                                                                                                                  \
    bool themeWindow::canvas##_MouseDown(Canvas*, int, int)                                                            \
    {                                                                                                                  \
        pickTopicFace(Translations::text(), canvas(), &theme::field##_Button, &theme::field##_Mask);                   \
        return false;                                                                                                  \
    }

BRENMOOR_NAVIGATION_SLOT(PushButton_NavigationBrowse, Canvas_NavigationButton, t_navigationbuttons, navigation)
BRENMOOR_NAVIGATION_SLOT(PushButton_MainBrowse, Canvas_MainButton, t_mainbutton, main)
BRENMOOR_NAVIGATION_SLOT(PushButton_RaceBrowse, Canvas_RaceButton, t_racebutton, raceScreen)
BRENMOOR_NAVIGATION_SLOT(PushButton_StatButton, Canvas_StatButton, t_statisticsbutton, statistics)
BRENMOOR_NAVIGATION_SLOT(PushButton_ERBrowse, Canvas_ERButton, t_editracersbutton, editRacers)
BRENMOOR_NAVIGATION_SLOT(PushButton_GCBrowse, Canvas_GCButton, t_generalbutton, generalConfig)
BRENMOOR_NAVIGATION_SLOT(PushButton_RCBrowse, Canvas_RCButton, t_raceconfigbutton, raceConfig)
BRENMOOR_TOPIC_SLOT(PushButton_Topic, Canvas_Topic, t_documentationbuttons, topic)
BRENMOOR_TOPIC_SLOT(PushButton_GettingStarted, Canvas_GettingStarted, t_gettingstarted, gettingStarted)
BRENMOOR_TOPIC_SLOT(PushButton_SetUp, Canvas_SetUp, t_setup, setUp)
BRENMOOR_TOPIC_SLOT(PushButton_StartARace, Canvas_StartARace, t_startarace, startARace)
BRENMOOR_TOPIC_SLOT(PushButton_AdvancedTopics, Canvas_AdvancedTopics, t_advancedtopics, advancedTopics)
#undef BRENMOOR_NAVIGATION_SLOT
#undef BRENMOOR_TOPIC_SLOT
