// Draws every picture and synthesises every sound of the built-in theme and writes them as
// the files that lie beside the program:
//
//   updates/theme_default.txt   the built-in theme, a theme file named "default"
//   theme.xml, theme/*.png|wav  the legacy settings file and the files it names
//   theme/BrenmoorRacingLogo.jpg the splash window's logo
//
// Usage: theme-generator <data folder> [<preview folder>]
// With a preview folder it also writes each picture, and each masked picture composed over
// the background, as PNG files there for looking at.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QSaveFile>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <vector>

#include "themes/ThemeColumns.h"
#include "themes/theme.h"

namespace {

const QString kFamily = QStringLiteral("DejaVu Sans");

// The palette: a dark pit-lane graphite with racing red and signal amber.
const QColor kInk(240, 243, 247);
const QColor kSoftInk(184, 192, 204);
const QColor kRed(214, 40, 40);
const QColor kDeepRed(150, 18, 24);
const QColor kAmber(242, 169, 0);
const QColor kGreen(61, 220, 106);
const QColor kMatte(16, 21, 29); // what lies behind masked pictures on the start page

// Holds the theme's image and mask pair. split fills both at the drawing's size, the image as
// RGB32 and the mask as Grayscale8, and composite turns such a pair back into one translucent
// picture.
struct Masked
{
    QImage image;
    QImage mask;
};

// Builds a text font at a pixel size rounded to the nearest whole pixel, so 14.6 becomes 15. It is
// bold by default, and hinting is turned off so glyph outlines keep their exact shapes rather than
// being snapped to the pixel grid.
QFont font(double pixels, bool bold = true, bool italic = false)
{
    QFont f(kFamily);
    f.setPixelSize(int(std::lround(pixels)));
    f.setBold(bold);
    f.setItalic(italic);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

/// The largest font up to pixels whose text fits into width.
QFont fittedFont(const QString& text, double pixels, double width, bool bold = true, bool italic = false)
{
    QFont f = font(pixels, bold, italic);
    // Shrinks the font one pixel at a time until the text fits, but stops at 8 pixels even if the
    // text is still wider than width.
    while (QFontMetricsF(f).horizontalAdvance(text) > width && f.pixelSize() > 8) {
        f.setPixelSize(f.pixelSize() - 1);
    }
    return f;
}

QImage layer(int width, int height)
{
    // Uses a premultiplied format with every pixel cleared to transparent, so split later finds
    // alpha 0 wherever nothing was painted.
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

/// Splits a drawing on a transparent layer into the theme's image and mask pair: the image
/// holds the full colours, the mask is black where the drawing is opaque and white where it
/// is clear, grey on the anti-aliased edges.
Masked split(const QImage& drawing)
{
    // Converting to straight ARGB32 undoes the premultiplication, so an edge pixel keeps its full
    // colour: premultiplied red at half alpha (128,0,0,128) becomes (255,0,0,128), and only the
    // mask carries the coverage.
    const QImage straight = drawing.convertToFormat(QImage::Format_ARGB32);
    Masked out{QImage(straight.size(), QImage::Format_RGB32), QImage(straight.size(), QImage::Format_Grayscale8)};
    for (int y = 0; y < straight.height(); ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(straight.constScanLine(y));
        auto* rgb = reinterpret_cast<QRgb*>(out.image.scanLine(y));
        uchar* grey = out.mask.scanLine(y);
        for (int x = 0; x < straight.width(); ++x) {
            // Worked cases: an opaque pixel gives mask 0 (black); a clear one gives mask 255
            // (white) and the matte colour in the image; an edge pixel at alpha 64 gives mask 191
            // with its colour unchanged.
            const int alpha = qAlpha(src[x]);
            rgb[x] = alpha == 0 ? kMatte.rgb() : qRgb(qRed(src[x]), qGreen(src[x]), qBlue(src[x]));
            grey[x] = uchar(255 - alpha);
        }
    }
    return out;
}

/// The picture the main window shows for an image and its mask.
QImage composite(const Masked& m)
{
    // Converting gives an ARGB32 copy whose alpha the loop then overwrites, reversing split's rule
    // as alpha = 255 - grey, so mask 191 gives alpha 64 again. Each row reads mask row y for every
    // x up to the image width, so the mask must be at least as large as the image.
    QImage out = m.image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* grey = m.mask.constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), 255 - grey[x]);
        }
    }
    return out;
}

// Fills area with squares of the given size: light where row plus column is even, so the top-left
// square is light, and dark where it is odd. The counts round up, so a width of 1024 in 12-pixel
// squares gives 86 columns, and the clip trims the partial last one. save and restore keep the
// caller's clip, pen and brush.
void drawChequer(QPainter& p, const QRectF& area, double square, const QColor& dark, const QColor& light)
{
    p.save();
    p.setClipRect(area);
    p.setPen(Qt::NoPen);
    const int cols = int(std::ceil(area.width() / square));
    const int rows = int(std::ceil(area.height() / square));
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            p.setBrush((r + c) % 2 ? dark : light);
            p.drawRect(QRectF(area.left() + c * square, area.top() + r * square, square, square));
        }
    }
    p.restore();
}

/// A waving chequered flag on a pole, its cloth's top left at origin.
void drawWavingFlag(QPainter& p,
                    QPointF origin,
                    double square,
                    int cols,
                    int rows,
                    double wave,
                    const QColor& dark,
                    const QColor& light,
                    const QColor& pole)
{
    // The wave amplitude wave*(u/cols) is zero at u = 0, so the edge beside the pole stays
    // straight. With 7 columns and wave 16, at u = 3.5 the offset is 8 × sin(1.1π − 0.6), about
    // 2.3 pixels.
    auto at = [&](double u, double v) {
        // u along the cloth (0..cols), v down it (0..rows); the wave grows towards the free end.
        const double x = origin.x() + u * square;
        const double y = origin.y() + v * square + wave * (u / cols) * std::sin(u / cols * 2.2 * M_PI - 0.6);
        return QPointF(x, y);
    };
    p.save();
    p.setPen(Qt::NoPen);
    // The whole cloth first, so that no seam between two squares lets the page through.
    QPainterPath cloth;
    // The outline steps a quarter square at a time along the top, down the free end and back along
    // the bottom. The closing line forms the pole side, which is straight because the wave is zero
    // there.
    cloth.moveTo(at(0, 0));
    for (int s = 1; s <= cols * 4; ++s) {
        cloth.lineTo(at(s / 4.0, 0));
    }
    for (int s = 1; s <= rows * 4; ++s) {
        cloth.lineTo(at(cols, s / 4.0));
    }
    for (int s = cols * 4 - 1; s >= 0; --s) {
        cloth.lineTo(at(s / 4.0, rows));
    }
    cloth.closeSubpath();
    p.setBrush(dark);
    p.drawPath(cloth);
    // Each cell follows the same at() curve in four steps per side, so neighbouring cells share
    // their edges exactly. Drawn over the solid dark cloth, only the light cells change what is
    // already there.
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            QPainterPath cell;
            const int steps = 4;
            cell.moveTo(at(c, r));
            for (int s = 1; s <= steps; ++s) {
                cell.lineTo(at(c + double(s) / steps, r));
            }
            for (int s = 1; s <= steps; ++s) {
                cell.lineTo(at(c + 1, r + double(s) / steps));
            }
            for (int s = steps - 1; s >= 0; --s) {
                cell.lineTo(at(c + double(s) / steps, r + 1));
            }
            cell.closeSubpath();
            p.setBrush((r + c) % 2 ? dark : light);
            p.drawPath(cell);
        }
    }
    // A light shading across the folds.
    for (int c = 0; c < cols * 4; ++c) {
        // Quarter-square strips are tinted by the cosine of the wave's phase. Positive values add
        // white up to alpha 28 and negative values add black up to alpha 60, so the tint changes
        // with the folds.
        const double u = c / 4.0;
        const double shade = std::cos(u / cols * 2.2 * M_PI - 0.6);
        QPainterPath strip;
        strip.moveTo(at(u, 0));
        strip.lineTo(at(u + 0.25, 0));
        strip.lineTo(at(u + 0.25, rows));
        strip.lineTo(at(u, rows));
        strip.closeSubpath();
        p.setBrush(shade > 0 ? QColor(255, 255, 255, int(28 * shade)) : QColor(0, 0, 0, int(-60 * shade)));
        p.drawPath(strip);
    }
    // The pole stands 0.2 square left of the cloth and is 0.32 square thick. It runs from half a
    // square above the cloth's top edge to 2.1 cloth heights below it.
    p.setPen(QPen(pole, square * 0.32, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(origin.x() - square * 0.2, origin.y() - square * 0.5),
               QPointF(origin.x() - square * 0.2, origin.y() + rows * square * 2.1));
    p.restore();
}

// ---- pictures ----------------------------------------------------------------------------

QImage background()
{
    // The background is an opaque 1024 by 768 picture painted in layers: base gradient, glow,
    // header band, stripes, track, streaks and finally the vignette. Each later layer lightens or
    // darkens the ones already painted.
    const int w = 1024;
    const int h = 768;
    QImage image(w, h, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient base(0, 0, 0, h);
    base.setColorAt(0.0, QColor(27, 34, 46));
    base.setColorAt(0.14, QColor(20, 26, 36));
    base.setColorAt(0.6, QColor(14, 18, 26));
    base.setColorAt(1.0, QColor(9, 12, 17));
    p.fillRect(image.rect(), base);

    // The glow is centred a little above the middle of the picture and fades from alpha 46 to
    // nothing over a 560-pixel radius.
    QRadialGradient glow(QPointF(512, 360), 560);
    glow.setColorAt(0.0, QColor(70, 92, 128, 46));
    glow.setColorAt(1.0, QColor(70, 92, 128, 0));
    p.fillRect(image.rect(), glow);

    // The header: a chequered band that fades out towards the navigation buttons.
    QImage band = layer(w, 48);
    {
        // The band gets its own transparent layer because DestinationIn scales the alpha already
        // present. Applied directly to the image, the same fills would fade the whole background.
        QPainter b(&band);
        drawChequer(b, QRectF(0, 0, w, 48), 12, QColor(255, 255, 255, 30), QColor(0, 0, 0, 70));
        // From here the two fills only multiply alpha. Horizontally it is full at both edges and
        // zero at the centre; vertically it runs from 255 at the top to 90 at the bottom. A white
        // square of alpha 30 at the bottom left ends at about 30 × 90/255 ≈ 11.
        b.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        QLinearGradient fade(0, 0, w, 0);
        fade.setColorAt(0.0, QColor(0, 0, 0, 255));
        fade.setColorAt(0.3, QColor(0, 0, 0, 60));
        fade.setColorAt(0.5, QColor(0, 0, 0, 0));
        fade.setColorAt(0.7, QColor(0, 0, 0, 60));
        fade.setColorAt(1.0, QColor(0, 0, 0, 255));
        b.fillRect(band.rect(), fade);
        QLinearGradient down(0, 0, 0, 48);
        down.setColorAt(0.0, QColor(0, 0, 0, 255));
        down.setColorAt(1.0, QColor(0, 0, 0, 90));
        b.fillRect(band.rect(), down);
    }
    p.drawImage(0, 0, band);

    // Accent stripes under the navigation strip.
    QLinearGradient red(0, 0, w, 0);
    // The red stripe is 3 pixels tall at y 100 and fades in over the first 15 per cent of the
    // width and out over the last. The amber line is one pixel tall at y 105 and holds alpha 200
    // across the middle 40 per cent.
    red.setColorAt(0.0, QColor(kRed.red(), kRed.green(), kRed.blue(), 0));
    red.setColorAt(0.15, kRed);
    red.setColorAt(0.85, kRed);
    red.setColorAt(1.0, QColor(kRed.red(), kRed.green(), kRed.blue(), 0));
    p.fillRect(QRectF(0, 100, w, 3), red);
    QLinearGradient amber(0, 0, w, 0);
    amber.setColorAt(0.0, QColor(kAmber.red(), kAmber.green(), kAmber.blue(), 0));
    amber.setColorAt(0.3, QColor(kAmber.red(), kAmber.green(), kAmber.blue(), 200));
    amber.setColorAt(0.7, QColor(kAmber.red(), kAmber.green(), kAmber.blue(), 200));
    amber.setColorAt(1.0, QColor(kAmber.red(), kAmber.green(), kAmber.blue(), 0));
    p.fillRect(QRectF(0, 105, w, 1), amber);

    // A faint racing line sweeping through the lower half, with kerbs on its apex.
    QPainterPath track;
    // The track starts and ends beyond the 1024-pixel width, so its round caps never show. It is
    // stroked twice: first as a wide faint band, then as a thin dashed centre line.
    track.moveTo(-40, 700);
    track.cubicTo(220, 760, 380, 520, 600, 560);
    track.cubicTo(820, 600, 880, 760, 1080, 690);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 255, 255, 10), 70, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(track);
    p.setPen(QPen(QColor(255, 255, 255, 16), 2, Qt::DashLine, Qt::RoundCap));
    p.drawPath(track);
    // The {3,3} dash pattern is measured in pen widths, so the 6-pixel pen gives 18-pixel red
    // segments and 18-pixel gaps along the apex curve.
    QPen kerb(QColor(kRed.red(), kRed.green(), kRed.blue(), 40), 6, Qt::CustomDashLine, Qt::FlatCap);
    kerb.setDashPattern({3, 3});
    p.setPen(kerb);
    QPainterPath apex;
    apex.moveTo(430, 560);
    apex.cubicTo(500, 535, 560, 532, 600, 535);
    p.drawPath(apex);

    // Speed streaks on the left.
    for (int i = 0; i < 9; ++i) {
        // Rows are 47 pixels apart, shifted by 0, 9 or 18 from i % 3, and their lengths vary with
        // (i*53) % 160. For i = 4 this gives y = 180 + 188 + 9 = 377 and length = 140 + 52 = 192.
        const double y = 180 + i * 47 + (i % 3) * 9;
        const double len = 140 + (i * 53) % 160;
        QLinearGradient streak(0, 0, len, 0);
        streak.setColorAt(0.0, QColor(255, 255, 255, 0));
        streak.setColorAt(0.7, QColor(255, 255, 255, 14));
        streak.setColorAt(1.0, QColor(255, 255, 255, 0));
        p.fillRect(QRectF(0, y, len, 2), streak);
    }

    // A slow vignette keeps the corners quiet behind the labels.
    QRadialGradient vignette(QPointF(512, 420), 760);
    // The vignette is clear out to 60 per cent of its 760 radius, 456 pixels, then darkens to
    // alpha 110. The corner at (0,0) is about 662 pixels from the centre, so it gets roughly alpha
    // 75.
    vignette.setColorAt(0.6, QColor(0, 0, 0, 0));
    vignette.setColorAt(1.0, QColor(0, 0, 0, 110));
    p.fillRect(image.rect(), vignette);
    return image;
}

QPainterPath roundedRect(const QRectF& r, double radius)
{
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    return path;
}

/// A navigation face with its caption; hover gives the mouse-over face.
QImage navigationFace(const QString& caption, const QFont& f, bool hover)
{
    // Normal and hover faces are the same 120 by 35 size, which lets main give both one shared
    // mask.
    QImage drawing = layer(120, 35);
    QPainter p(&drawing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The half-pixel offset puts the 1-pixel border on pixel centres, so it renders as one crisp
    // line rather than two half-covered ones.
    const QRectF body(0.5, 0.5, 119, 34);
    QLinearGradient fill(0, 0, 0, 35);
    // Hover only swaps colours: a red fill, a brighter border, a stronger gloss and a lighter tab.
    // Shape and caption stay the same, so the normal face's mask also fits the mouse-over image.
    if (hover) {
        fill.setColorAt(0.0, QColor(236, 72, 62));
        fill.setColorAt(0.5, kRed);
        fill.setColorAt(1.0, kDeepRed);
    } else {
        fill.setColorAt(0.0, QColor(64, 75, 92));
        fill.setColorAt(0.5, QColor(44, 52, 65));
        fill.setColorAt(1.0, QColor(29, 35, 45));
    }
    p.setPen(QPen(hover ? QColor(255, 120, 105) : QColor(92, 104, 122), 1));
    p.setBrush(fill);
    p.drawPath(roundedRect(body, 7));
    // Gloss on the upper half.
    p.setPen(Qt::NoPen);
    QLinearGradient gloss(0, 1, 0, 17);
    gloss.setColorAt(0.0, QColor(255, 255, 255, hover ? 70 : 46));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    p.drawPath(roundedRect(QRectF(2, 1.5, 116, 16), 6));
    // A small chequer tab on the right edge marks the strip as one family.
    drawChequer(
        p, QRectF(108, 8, 6, 18), 3, QColor(0, 0, 0, hover ? 90 : 120), QColor(255, 255, 255, hover ? 150 : 90));

    p.setFont(f);
    const QFontMetricsF fm(f);
    // The caption is centred in the 107 pixels left of the chequer tab, which starts at x 108.
    // main shrinks the shared font until every caption is at most 100 wide, so x is never below
    // 3.5.
    const double x = (107 - fm.horizontalAdvance(caption)) / 2;
    const double baseline = 17.5 + (fm.ascent() - fm.descent()) / 2;
    p.setPen(QColor(0, 0, 0, 120));
    p.drawText(QPointF(x, baseline + 1), caption);
    p.setPen(kInk);
    p.drawText(QPointF(x, baseline), caption);
    return drawing;
}

// Chooses the symbol that topicFace draws inside its amber badge.
enum class TopicGlyph
{
    Play,
    Gear,
    Flag,
    Chevrons
};

QImage topicFace(const QString& caption, TopicGlyph glyph)
{
    // Topic faces are 242 by 32 and built like the navigation faces, but they have a round badge
    // at the left instead of a chequer tab.
    QImage drawing = layer(242, 32);
    QPainter p(&drawing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient fill(0, 0, 0, 32);
    fill.setColorAt(0.0, QColor(52, 62, 78));
    fill.setColorAt(1.0, QColor(26, 32, 42));
    p.setPen(QPen(QColor(84, 96, 114), 1));
    p.setBrush(fill);
    p.drawPath(roundedRect(QRectF(0.5, 0.5, 241, 31), 8));
    p.setPen(Qt::NoPen);
    QLinearGradient gloss(0, 1, 0, 15);
    gloss.setColorAt(0.0, QColor(255, 255, 255, 40));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 0));
    p.setBrush(gloss);
    p.drawPath(roundedRect(QRectF(2, 1.5, 238, 14), 7));

    // The amber badge with its glyph.
    const QPointF c(17, 16);
    // The gradient centre sits up and left of the badge centre, so the lightest colour falls on
    // the badge's upper left.
    QRadialGradient badge(c - QPointF(3, 4), 14);
    badge.setColorAt(0.0, QColor(255, 205, 80));
    badge.setColorAt(1.0, kAmber.darker(115));
    p.setBrush(badge);
    p.drawEllipse(c, 11, 11);
    const QColor ink(30, 24, 10);
    p.setBrush(ink);
    switch (glyph) {
    case TopicGlyph::Play: {
        QPainterPath tri;
        tri.moveTo(c + QPointF(-3.5, -5.5));
        tri.lineTo(c + QPointF(5.5, 0));
        tri.lineTo(c + QPointF(-3.5, 5.5));
        tri.closeSubpath();
        p.drawPath(tri);
        break;
    }
    case TopicGlyph::Gear: {
        // Eight teeth, each a 3.2 by 3.4 rectangle from 7.2 to 3.8 pixels above the centre, are
        // rotated in 45-degree steps about c. The 5.4 circle overlaps their inner ends, and
        // winding fill plus simplified() merge everything into one outline. The amber dot painted
        // afterwards shows as the hole.
        QPainterPath gear;
        for (int i = 0; i < 8; ++i) {
            const double a = i * M_PI / 4;
            QPainterPath tooth;
            tooth.addRect(QRectF(-1.6, -7.2, 3.2, 3.4));
            QTransform t;
            t.translate(c.x(), c.y());
            t.rotateRadians(a);
            gear.addPath(t.map(tooth));
        }
        gear.addEllipse(c, 5.4, 5.4);
        gear.setFillRule(Qt::WindingFill);
        p.drawPath(gear.simplified());
        p.setBrush(kAmber);
        p.drawEllipse(c, 2.2, 2.2);
        break;
    }
    case TopicGlyph::Flag:
        // A 10 by 10 chequer in 2.5-pixel squares gives four by four squares. The staff line runs
        // just left of it and extends below it.
        drawChequer(p, QRectF(c.x() - 5, c.y() - 5, 10, 10), 2.5, ink, QColor(255, 240, 200));
        p.setPen(QPen(ink, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(c.x() - 5.5, c.y() - 5.5), QPointF(c.x() - 5.5, c.y() + 7));
        break;
    case TopicGlyph::Chevrons: {
        p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
        // Two chevrons 5 pixels apart are stroked as open paths with round caps and no fill.
        for (double dx : {-3.5, 1.5}) {
            QPainterPath v;
            v.moveTo(c + QPointF(dx - 1.5, -4.5));
            v.lineTo(c + QPointF(dx + 2.5, 0));
            v.lineTo(c + QPointF(dx - 1.5, 4.5));
            p.drawPath(v);
        }
        break;
    }
    }

    const QFont f = fittedFont(caption, 16, 190);
    p.setFont(f);
    const QFontMetricsF fm(f);
    // The caption is centred between the badge edge at 34 and a margin 8 pixels from the right.
    // For example, a 150-pixel caption starts at 34 + (200 − 150)/2 = 59.
    const double x = 34 + (242 - 34 - 8 - fm.horizontalAdvance(caption)) / 2;
    const double baseline = 16 + (fm.ascent() - fm.descent()) / 2;
    p.setPen(QColor(0, 0, 0, 130));
    p.drawText(QPointF(x, baseline + 1), caption);
    p.setPen(kInk);
    p.drawText(QPointF(x, baseline), caption);
    return drawing;
}

// Selects which state drawLamp paints for one start light.
enum class Lamp
{
    Off,
    Red,
    Green
};

// Paints one light of radius r at c: a dark bezel of radius r + 3 with a thin ring, then either
// dim unlit glass or lit glass with a halo, and finally a glass highlight at the upper left. It
// leaves pen and brush changed for the caller.
void drawLamp(QPainter& p, QPointF c, double r, Lamp lamp)
{
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(6, 8, 11));
    p.drawEllipse(c, r + 3, r + 3);
    p.setPen(QPen(QColor(58, 66, 78), 1.2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r + 3, r + 3);
    p.setPen(Qt::NoPen);
    if (lamp == Lamp::Off) {
        QRadialGradient g(c - QPointF(r * 0.3, r * 0.35), r * 1.2);
        g.setColorAt(0.0, QColor(58, 28, 30));
        g.setColorAt(1.0, QColor(24, 12, 14));
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    } else {
        const QColor core = lamp == Lamp::Red ? QColor(255, 130, 110) : QColor(190, 255, 200);
        const QColor mid = lamp == Lamp::Red ? QColor(235, 28, 36) : QColor(30, 205, 90);
        const QColor rim = lamp == Lamp::Red ? QColor(120, 6, 12) : QColor(8, 100, 40);
        // The halo holds alpha 110 out to 45 per cent of its radius, about 0.86 r, which lies
        // under the glass. It then fades to nothing at 1.9 r.
        QRadialGradient halo(c, r * 1.9);
        halo.setColorAt(0.45, QColor(mid.red(), mid.green(), mid.blue(), 110));
        halo.setColorAt(1.0, QColor(mid.red(), mid.green(), mid.blue(), 0));
        p.setBrush(halo);
        p.drawEllipse(c, r * 1.9, r * 1.9);
        // The glass gradient's centre is shifted up and left, so the core colour forms a hot spot
        // there and passes through mid to the darker rim.
        QRadialGradient g(c - QPointF(r * 0.25, r * 0.3), r * 1.1);
        g.setColorAt(0.0, core);
        g.setColorAt(0.55, mid);
        g.setColorAt(1.0, rim);
        p.setBrush(g);
        p.drawEllipse(c, r, r);
    }
    // The glass highlight.
    p.setBrush(QColor(255, 255, 255, lamp == Lamp::Off ? 22 : 70));
    p.drawEllipse(QRectF(c.x() - r * 0.55, c.y() - r * 0.75, r * 0.7, r * 0.45));
}

/// A start-light gantry: count 5 to 1 light one more red lamp each second; 0 turns them green.
QImage countdownPicture(int count)
{
    // The countdown picture is opaque and has no mask; its 250 by 108 rounded panel is drawn over
    // a near-black fill.
    QImage image(250, 108, QImage::Format_RGB32);
    image.fill(QColor(8, 10, 14));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient panel(0, 0, 0, 108);
    panel.setColorAt(0.0, QColor(36, 43, 54));
    panel.setColorAt(1.0, QColor(14, 18, 24));
    p.setPen(QPen(QColor(70, 80, 96), 2));
    p.setBrush(panel);
    p.drawPath(roundedRect(QRectF(1, 1, 248, 106), 12));
    drawChequer(p, QRectF(10, 8, 230, 4), 4, QColor(0, 0, 0, 160), QColor(255, 255, 255, 60));

    // Lamp rule: count 0 lights all five green. Counts 1 to 5 light the first 6 − count lamps red,
    // so 5 lights one and 1 lights all five. Any other count, such as 10, leaves them all off.
    for (int i = 0; i < 5; ++i) {
        Lamp lamp = Lamp::Off;
        if (count == 0) {
            lamp = Lamp::Green;
        } else if (count >= 1 && count <= 5 && i < 6 - count) {
            lamp = Lamp::Red;
        }
        // The lamps sit 44 apart at x 37, 81, 125, 169 and 213, with radius 15, on y 38.
        drawLamp(p, QPointF(37 + i * 44, 38), 15, lamp);
    }

    QString text;
    QColor colour = kInk;
    // Count 0 shows a green GO!, count 10 an amber GET READY, and any other count its number in
    // the light ink.
    if (count == 0) {
        text = QStringLiteral("GO!");
        colour = kGreen;
    } else if (count == 10) {
        text = QStringLiteral("GET READY");
        colour = kAmber;
    } else {
        text = QString::number(count);
    }
    // The text is fitted to 220 pixels at up to 36, centred across the full 250-pixel width, and
    // shadowed 1 right and 2 down.
    const QFont f = fittedFont(text, 36, 220);
    p.setFont(f);
    const QFontMetricsF fm(f);
    const double x = (250 - fm.horizontalAdvance(text)) / 2;
    const double baseline = 83 + (fm.ascent() - fm.descent()) / 2;
    p.setPen(QColor(0, 0, 0, 160));
    p.drawText(QPointF(x + 1, baseline + 2), text);
    p.setPen(colour);
    p.drawText(QPointF(x, baseline), text);
    return image;
}

/// An empty race-screen slot: a dashed bay with a car outline waiting for its racer.
QImage emptyRacerDrawing()
{
    // The slot is drawn on a transparent 100 by 40 layer, so split turns everything outside the
    // rounded bay into white mask.
    QImage drawing = layer(100, 40);
    QPainter p(&drawing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(24, 30, 40));
    p.setPen(Qt::NoPen);
    p.drawPath(roundedRect(QRectF(0.5, 0.5, 99, 39), 6));
    // With a 1-pixel pen, the {4,3} pattern gives 4-pixel dashes and 3-pixel gaps, inset one pixel
    // inside the filled bay.
    QPen dash(QColor(96, 108, 126), 1, Qt::CustomDashLine);
    dash.setDashPattern({4, 3});
    p.setPen(dash);
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRect(QRectF(1.5, 1.5, 97, 37), 5));

    // A side view of a 1:10 touring car.
    const QColor body(78, 90, 108);
    QPainterPath car;
    car.moveTo(18, 27);
    car.lineTo(18, 22);
    car.cubicTo(20, 19, 28, 18, 36, 17);
    car.lineTo(44, 11);
    car.cubicTo(50, 9, 62, 9, 67, 12);
    car.lineTo(74, 17);
    car.cubicTo(80, 18, 83, 20, 83, 23);
    car.lineTo(83, 27);
    car.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawPath(car);
    // Windows.
    QPainterPath glass;
    glass.moveTo(46, 12.5);
    glass.cubicTo(51, 11, 61, 11, 65, 13);
    glass.lineTo(70, 17);
    glass.lineTo(41, 17);
    glass.closeSubpath();
    p.setBrush(QColor(36, 44, 56));
    p.drawPath(glass);
    // Rear wing.
    p.setBrush(body);
    p.drawRect(QRectF(14, 14, 10, 2.2));
    p.drawRect(QRectF(19, 15, 2, 5));
    // Two wheels at x 31 and 71 on y 28, each a dark tyre of radius 6.5 with a light hub of radius
    // 2.6. They are drawn after the body, so they cover its lower edge.
    for (double x : {31.0, 71.0}) {
        p.setBrush(QColor(14, 17, 22));
        p.drawEllipse(QPointF(x, 28), 6.5, 6.5);
        p.setBrush(QColor(110, 122, 140));
        p.drawEllipse(QPointF(x, 28), 2.6, 2.6);
    }
    return drawing;
}

/// The main logo: a waving chequered flag beside the name, on a transparent layer.
QImage mainLogoDrawing()
{
    // The layer is 522 by 191. The flag's cloth spans x 34 to 153 (7 columns of 17), and the text
    // starts at x 172.
    QImage drawing = layer(522, 191);
    QPainter p(&drawing);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    drawWavingFlag(p, QPointF(34, 40), 17, 7, 5, 16, QColor(18, 20, 26), QColor(245, 247, 250), QColor(200, 206, 214));

    const QString name = QStringLiteral("BRENMOOR");
    // The name is fitted to 330 pixels at up to 62, bold italic. Its measured width sets the right
    // edge that the other three elements align to.
    const QFont big = fittedFont(name, 62, 330, true, true);
    p.setFont(big);
    const QFontMetricsF fmBig(big);
    const double left = 172;
    p.setPen(QColor(0, 0, 0, 150));
    // The shadow is offset 2 right and 3 down at alpha 150. The name is then drawn with a pen
    // whose gradient runs from white at y 50 to grey at y 100.
    p.drawText(QPointF(left + 2, 96 + 3), name);
    QLinearGradient ink(0, 50, 0, 100);
    ink.setColorAt(0.0, QColor(255, 255, 255));
    ink.setColorAt(1.0, QColor(196, 204, 216));
    p.setPen(QPen(QBrush(ink), 1));
    p.drawText(QPointF(left, 96), name);
    const double nameWidth = fmBig.horizontalAdvance(name);

    const QString racing = QStringLiteral("R A C I N G");
    // The spaced word is fitted to the name's width and then right-aligned, so it ends exactly at
    // left + nameWidth.
    const QFont mid = fittedFont(racing, 30, nameWidth, true, true);
    p.setFont(mid);
    const QFontMetricsF fmMid(mid);
    const double racingX = left + nameWidth - fmMid.horizontalAdvance(racing);
    p.setPen(QColor(0, 0, 0, 150));
    p.drawText(QPointF(racingX + 2, 134 + 2), racing);
    p.setPen(kRed.lighter(110));
    p.drawText(QPointF(racingX, 134), racing);

    // The swoosh: red into amber, thick in the middle.
    QPainterPath swoosh;
    // The swoosh is one closed shape whose upper and lower curves meet at a point 12 pixels past
    // the name's end. At the left end it spans y 152 to 156.
    swoosh.moveTo(left - 6, 152);
    swoosh.cubicTo(left + 120, 140, left + 240, 140, left + nameWidth + 12, 146);
    swoosh.cubicTo(left + 240, 150, left + 120, 152, left - 6, 156);
    swoosh.closeSubpath();
    QLinearGradient sw(left, 0, left + nameWidth, 0);
    sw.setColorAt(0.0, kRed);
    sw.setColorAt(0.7, QColor(236, 110, 20));
    sw.setColorAt(1.0, kAmber);
    p.setPen(Qt::NoPen);
    p.setBrush(sw);
    p.drawPath(swoosh);

    const QString tagline = QStringLiteral("Lap Timing  \u00b7  Race Control");
    // The tagline uses regular weight, is fitted to the name's width and is right-aligned at
    // baseline 178.
    const QFont small = fittedFont(tagline, 15, nameWidth, false, false);
    p.setFont(small);
    p.setPen(kSoftInk);
    p.drawText(QPointF(left + nameWidth - QFontMetricsF(small).horizontalAdvance(tagline), 178), tagline);
    return drawing;
}

/// The splash window's logo: the same mark on white, leaving the progress line at the top left clear.
QImage splashLogo()
{
    // The splash logo is an opaque 520 by 190 picture on a light vertical gradient. A 12-pixel
    // chequer of 6-pixel squares, two rows, runs along the bottom, with a 4-pixel red line just
    // above it.
    QImage image(520, 190, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient shade(0, 0, 0, 190);
    shade.setColorAt(0.0, QColor(255, 255, 255));
    shade.setColorAt(1.0, QColor(232, 236, 242));
    p.fillRect(image.rect(), shade);
    drawChequer(p, QRectF(0, 178, 520, 12), 6, QColor(20, 24, 30), QColor(250, 250, 250));
    p.fillRect(QRectF(0, 174, 520, 4), kRed);

    // Same layout as the main logo at slightly smaller sizes, in dark ink on light, with no
    // shadows and no swoosh.
    drawWavingFlag(p, QPointF(34, 44), 15, 7, 5, 14, QColor(20, 24, 30), QColor(214, 219, 227), QColor(120, 128, 140));
    const QString name = QStringLiteral("BRENMOOR");
    const QFont big = fittedFont(name, 58, 320, true, true);
    p.setFont(big);
    const double left = 170;
    const double nameWidth = QFontMetricsF(big).horizontalAdvance(name);
    p.setPen(QColor(22, 30, 44));
    p.drawText(QPointF(left, 98), name);
    const QString racing = QStringLiteral("R A C I N G");
    const QFont mid = fittedFont(racing, 28, nameWidth, true, true);
    p.setFont(mid);
    p.setPen(kRed);
    p.drawText(QPointF(left + nameWidth - QFontMetricsF(mid).horizontalAdvance(racing), 134), racing);
    const QString tagline = QStringLiteral("Lap Timing  \u00b7  Race Control");
    const QFont small = fittedFont(tagline, 14, nameWidth, false, false);
    p.setFont(small);
    p.setPen(QColor(90, 100, 116));
    p.drawText(QPointF(left + nameWidth - QFontMetricsF(small).horizontalAdvance(tagline), 160), tagline);
    return image;
}

// ---- sounds ------------------------------------------------------------------------------

constexpr int kRate = 22050;

// Wraps samples as mono 16-bit PCM WAV. Samples are clamped to −1..1 and scaled by 32000, so peaks
// stay inside qint16. The 44-byte header holds the RIFF size (36 plus data bytes), a 16-byte fmt
// chunk (format 1, one channel, kRate, byte rate kRate×2, block align 2, 16 bits), then the data
// chunk. For example, 1000 samples give 2000 data bytes and a RIFF size of 2036.
QByteArray wave(const std::vector<double>& samples)
{
    QByteArray pcm(qsizetype(samples.size()) * 2, '\0');
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const double s = std::clamp(samples[i], -1.0, 1.0);
        qToLittleEndian(qint16(std::lround(s * 32000)), pcm.data() + 2 * i);
    }
    QByteArray out;
    auto u32 = [&out](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        out.append(b, 4);
    };
    auto u16 = [&out](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        out.append(b, 2);
    };
    out.append("RIFF");
    u32(quint32(36 + pcm.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(pcm.size()));
    out.append(pcm);
    return out;
}

/// Attack-sustain-release envelope over a length in seconds.
double envelope(double t, double length, double attack, double release)
{
    // Rises linearly over attack, holds at 1, then falls linearly over release; max clamps times
    // past length to 0. The attack test comes first, so it wins when attack plus release exceed
    // length. For length 0.06, attack 0.004 and release 0.03: t = 0.002 gives 0.5 and t = 0.045
    // gives 0.015/0.03 = 0.5.
    if (t < attack) {
        return t / attack;
    }
    if (t > length - release) {
        return std::max(0.0, (length - t) / release);
    }
    return 1.0;
}

/// A clean electronic beep with a touch of its octave.
std::vector<double> beep(double frequency, double length, double level)
{
    // The sample count is length times rate, truncated, so 0.18 s gives roughly 3969 samples. The
    // octave adds 0.18 of the second harmonic, and dividing by 1.18 keeps the peak at or below
    // level.
    std::vector<double> s(std::size_t(length * kRate));
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        const double tone = std::sin(2 * M_PI * frequency * t) + 0.18 * std::sin(4 * M_PI * frequency * t);
        s[i] = level * envelope(t, length, 0.004, 0.03) * tone / 1.18;
    }
    return s;
}

/// An air horn: two detuned reedy tones, softly saturated, with a little pitch rise at the onset.
std::vector<double> horn(double low, double high, double length, double level)
{
    std::vector<double> s(std::size_t(length * kRate));
    double phaseLow = 0;
    double phaseHigh = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / kRate;
        // bend starts at 0.96 and rises towards 1 with a time constant of 1/18 s; at t = 0.1 it is
        // 1 − 0.04·e^−1.8 ≈ 0.993. Phases accumulate per sample, so the changing pitch never makes
        // the waveform jump.
        const double bend = 1.0 - 0.04 * std::exp(-t * 18);
        phaseLow += 2 * M_PI * low * bend / kRate;
        phaseHigh += 2 * M_PI * high * bend / kRate;
        double tone = 0;
        // Each tone sums seven harmonics at 1/h amplitude, with the high tone at 0.8 of the level.
        // tanh after scaling by 0.9 keeps the sum within −1..1 and rounds its peaks.
        for (int h = 1; h <= 7; ++h) {
            tone += std::sin(h * phaseLow) / h + 0.8 * std::sin(h * phaseHigh) / h;
        }
        tone = std::tanh(tone * 0.9);
        s[i] = level * envelope(t, length, 0.025, 0.12) * tone;
    }
    return s;
}

// Concatenates parts with gap seconds of silence between them, never before the first. The gap
// length truncates, so 0.012 s gives 264 samples.
std::vector<double> joined(std::initializer_list<std::vector<double>> parts, double gap)
{
    std::vector<double> out;
    for (const auto& part : parts) {
        if (!out.empty()) {
            out.insert(out.end(), std::size_t(gap * kRate), 0.0);
        }
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// ---- files -------------------------------------------------------------------------------

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folder first. QSaveFile writes to a temporary file and commit() replaces
    // the target only on success, so a failure leaves any earlier file in place. A failed open, a
    // short write or a failed commit prints the path to stderr and returns false.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

// Encodes the image as PNG into an in-memory buffer, so writeFile can store the bytes like any
// other file.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform is used only when the caller set none, and it must be set before
    // QGuiApplication exists. The application object is needed for font metrics and text drawing.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    // Exit status is 2 when the data folder is missing, 1 when any data file fails to write, and 0
    // otherwise.
    if (argc < 2) {
        std::fprintf(stderr, "usage: theme-generator <data folder> [<preview folder>]\n");
        return 2;
    }
    const QDir data(QString::fromLocal8Bit(argv[1]));
    const QString preview = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();

    // Keys are the theme's column names. The theme file looks them up by name, and the preview
    // writes them in the map's sorted order.
    std::map<QString, QImage> pictures;
    pictures["backgroundImage"] = background();

    // Each screen prefix produces three pictures: _Button, _Mask and _MouseOver.
    const struct
    {
        const char* prefix;
        const char* caption;
    } screens[] = {
        {"main", "Main"},
        {"raceScreen", "Race Screen"},
        {"generalConfig", "General Config."},
        {"raceConfig", "Race Config."},
        {"editRacers", "Edit Racers"},
        {"statistics", "Statistics"},
    };

    // One caption size for the whole strip: the largest at which every caption fits.
    QFont captionFont = font(14);
    // One condensed font is shared by all captions, so every navigation face uses the same size.
    captionFont.setStretch(QFont::Condensed);
    for (const auto& screen : screens) {
        // Each caption can only shrink the shared font, never enlarge it. After the loop the
        // widest caption fits in 100 pixels, and so do all the others.
        while (QFontMetricsF(captionFont).horizontalAdvance(QLatin1String(screen.caption)) > 100) {
            captionFont.setPixelSize(captionFont.pixelSize() - 1);
        }
    }
    for (const auto& screen : screens) {
        const QString prefix = QLatin1String(screen.prefix);
        const Masked face = split(navigationFace(QLatin1String(screen.caption), captionFont, false));
        // over.mask is not stored. navigationFace changes only colours with hover, so both faces
        // cover the same pixels and share face.mask.
        const Masked over = split(navigationFace(QLatin1String(screen.caption), captionFont, true));
        pictures[prefix + "_Button"] = face.image;
        pictures[prefix + "_Mask"] = face.mask;
        pictures[prefix + "_MouseOver"] = over.image;
    }

    const struct
    {
        const char* prefix;
        const char* caption;
        TopicGlyph glyph;
    } topics[] = {
        {"gettingStarted", "Getting Started", TopicGlyph::Play},
        {"setUp", "Set Up", TopicGlyph::Gear},
        {"startARace", "Start a Race", TopicGlyph::Flag},
        {"advancedTopics", "Advanced Topics", TopicGlyph::Chevrons},
    };

    // Topic faces have no hover picture, only _Button and _Mask entries.
    for (const auto& topic : topics) {
        const Masked face = split(topicFace(QLatin1String(topic.caption), topic.glyph));
        pictures[QLatin1String(topic.prefix) + "_Button"] = face.image;
        pictures[QLatin1String(topic.prefix) + "_Mask"] = face.mask;
    }

    // The keys produced are countdown0 to countdown5 and countdown10; these pictures are opaque
    // and have no mask.
    for (int count : {0, 1, 2, 3, 4, 5, 10}) {
        pictures[QStringLiteral("countdown%1").arg(count)] = countdownPicture(count);
    }
    const Masked empty = split(emptyRacerDrawing());
    pictures["emptyRacer"] = empty.image;
    pictures["emptyRacer_Mask"] = empty.mask;
    const Masked logo = split(mainLogoDrawing());
    pictures["mainLogo"] = logo.image;
    pictures["mainLogo_Mask"] = logo.mask;

    std::map<QString, QByteArray> sounds;
    // The countdown beep is 1000 Hz for 0.18 s. The lap beep is two short beeps, the second
    // higher, 12 ms apart. The starting horn is one 1.1 s horn, and the ending horn is a short
    // horn followed by a long one 0.18 s later.
    sounds["countdownBeep"] = wave(beep(1000, 0.18, 0.55));
    sounds["lapBeep"] = wave(joined({beep(1568, 0.06, 0.5), beep(2093, 0.07, 0.5)}, 0.012));
    sounds["startingHorn"] = wave(horn(392, 494, 1.1, 0.6));
    sounds["endingHorn"] = wave(joined({horn(311, 392, 0.55, 0.6), horn(311, 392, 1.2, 0.6)}, 0.18));

    // The built-in theme's colours, readable on the dark background.
    const std::map<QString, QString> colours = {
        {"backgroundColor", "16,21,29"},
        {"defaultText", "200,206,214"},
        {"generalConfigScreenText", "200,206,214"},
        {"mainScreenText", "220,225,232"},
        {"raceConfigScreenText1", "242,169,0"},
        {"raceConfigScreenText2", "220,225,232"},
        {"raceConfigScreenText3", "200,206,214"},
        {"raceScreenText", "230,234,240"},
        {"statisticsScreenText", "200,206,214"},
        {"editRacerScreenText1", "51,140,74"},
        {"editRacerScreenText2", "200,206,214"},
    };

    // The theme file: one element per column that the built-in theme fills, in table order.
    QByteArray document;
    {
        // No auto-formatting is set here, so the theme document is written without added line
        // breaks or indentation.
        QXmlStreamWriter xml(&document);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("Theme"));
        // Every lookup uses at(), so a filled column with no colour, picture or sound entry here
        // throws std::out_of_range and ends the program. Id and Integer columns get no value, and
        // elements with an empty value are left out.
        for (const ThemeColumn& column : themeColumns()) {
            const QString name = QLatin1String(column.name);
            if (column.addedLater) {
                continue; // the built-in reader takes only the columns of the first table
            }
            QString value;
            switch (column.kind) {
            case ThemeColumnKind::Id:
                break;
            case ThemeColumnKind::Name:
                // The name column gets "default" and every flag column gets "true".
                value = QStringLiteral("default");
                break;
            case ThemeColumnKind::Flag:
                value = QStringLiteral("true");
                break;
            case ThemeColumnKind::Colour:
                value = colours.at(name);
                break;
            case ThemeColumnKind::Picture:
                // Pictures go through theme::pictureToString; sounds are stored as the Base64 text
                // of their WAV bytes.
                value = theme::pictureToString(pictures.at(name));
                break;
            case ThemeColumnKind::Sound:
                value = QString::fromLatin1(sounds.at(name).toBase64());
                break;
            case ThemeColumnKind::Integer:
                break;
            }
            if (!value.isEmpty()) {
                xml.writeTextElement(name, value);
            }
        }
        xml.writeEndElement();
        xml.writeEndDocument();
    }
    // The first write sets ok. Each later write is called before "&& ok", so every file is
    // attempted even after a failure, and ok ends false if any write failed.
    bool ok = writeFile(data.filePath(QStringLiteral("updates/theme_default.txt")), document);

    // The legacy settings file names the files a club may replace before the first start.
    const std::vector<std::pair<QString, QString>> legacy = {
        {"background", "background.png"},
        {"empty", "empty.png"},
        {"emptymask", "emptymask.png"},
        {"mainlogo", "mainlogo.png"},
        {"mainlogomask", "mainlogomask.png"},
        {"S_Countdown0", "startinghorn.wav"},
        {"S_CarLapBeep", "lapbeep.wav"},
    };
    QByteArray settings;
    {
        // Each element pairs a legacy key with a file name under theme/; auto-formatting puts each
        // one on its own line.
        QXmlStreamWriter xml(&settings);
        xml.setAutoFormatting(true);
        xml.writeStartDocument();
        xml.writeStartElement(QStringLiteral("theme"));
        for (const auto& [element, file] : legacy) {
            xml.writeTextElement(element, file);
        }
        xml.writeEndElement();
        xml.writeEndDocument();
    }
    ok = writeFile(data.filePath(QStringLiteral("theme.xml")), settings) && ok;
    // These seven files are exactly the ones the legacy settings name, written from the same
    // pictures and sounds as the theme file.
    ok = writeFile(data.filePath(QStringLiteral("theme/background.png")), png(pictures["backgroundImage"])) && ok;
    ok = writeFile(data.filePath(QStringLiteral("theme/empty.png")), png(pictures["emptyRacer"])) && ok;
    ok = writeFile(data.filePath(QStringLiteral("theme/emptymask.png")), png(pictures["emptyRacer_Mask"])) && ok;
    ok = writeFile(data.filePath(QStringLiteral("theme/mainlogo.png")), png(pictures["mainLogo"])) && ok;
    ok = writeFile(data.filePath(QStringLiteral("theme/mainlogomask.png")), png(pictures["mainLogo_Mask"])) && ok;
    ok = writeFile(data.filePath(QStringLiteral("theme/startinghorn.wav")), sounds["startingHorn"]) && ok;
    ok = writeFile(data.filePath(QStringLiteral("theme/lapbeep.wav")), sounds["lapBeep"]) && ok;
    {
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        // The splash logo is saved as JPEG at quality 92. The picture is opaque, so no
        // transparency is lost.
        splashLogo().save(&buffer, "JPG", 92);
        ok = writeFile(data.filePath(QStringLiteral("theme/BrenmoorRacingLogo.jpg")), jpeg) && ok;
    }

    // Preview output is optional, and its writes do not change the exit status.
    if (!preview.isEmpty()) {
        QDir().mkpath(preview);
        for (const auto& [name, picture] : pictures) {
            picture.save(QDir(preview).filePath(name + ".png"));
        }
        for (const auto& [name, bytes] : sounds) {
            writeFile(QDir(preview).filePath(name + ".wav"), bytes);
        }
        // How the main window will show the masked pictures over the background.
        QImage screen = pictures["backgroundImage"].convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter p(&screen);
        const char* order[] = {"main", "raceConfig", "editRacers", "raceScreen", "statistics", "generalConfig"};
        for (int i = 0; i < 6; ++i) {
            const QString prefix = QLatin1String(order[i]);
            const QImage& face = i == 3 ? pictures[prefix + "_MouseOver"] : pictures[prefix + "_Button"];
            // Faces start at x 122 and step 132 pixels at y 57, so the sixth lands at x 782.
            p.drawImage(122 + i * 132, 57, composite({face, pictures[prefix + "_Mask"]}));
        }
        const char* topicOrder[] = {"gettingStarted", "setUp", "startARace", "advancedTopics"};
        for (int i = 0; i < 4; ++i) {
            const QString prefix = QLatin1String(topicOrder[i]);
            p.drawImage(60, 200 + i * 70, composite({pictures[prefix + "_Button"], pictures[prefix + "_Mask"]}));
        }
        p.drawImage(251, 534, composite({pictures["mainLogo"], pictures["mainLogo_Mask"]}));
        for (int i = 0; i < 4; ++i) {
            p.drawImage(420, 200 + i * 50, composite({pictures["emptyRacer"], pictures["emptyRacer_Mask"]}));
        }
        const int counts[] = {10, 5, 3, 1, 0};
        for (int i = 0; i < 5; ++i) {
            // Countdown pictures are scaled from 250 by 108 to 220 by 95 and placed in two
            // columns; i = 3 lands at (790, 260).
            p.drawImage(QRectF(560 + (i % 2) * 230, 140 + (i / 2) * 120, 220, 95),
                        pictures[QStringLiteral("countdown%1").arg(counts[i])]);
        }
        p.end();
        screen.save(QDir(preview).filePath(QStringLiteral("preview-start-page.png")));

        // The small faces at three times their size, to judge the details.
        QImage sheet(3 * 260, 3 * 200, QImage::Format_RGB32);
        sheet.fill(kMatte);
        QPainter z(&sheet);
        z.scale(3, 3);
        z.drawImage(5, 5, composite({pictures["generalConfig_Button"], pictures["generalConfig_Mask"]}));
        z.drawImage(130, 5, composite({pictures["generalConfig_MouseOver"], pictures["generalConfig_Mask"]}));
        z.drawImage(5, 45, composite({pictures["raceScreen_Button"], pictures["raceScreen_Mask"]}));
        z.drawImage(130, 45, composite({pictures["emptyRacer"], pictures["emptyRacer_Mask"]}));
        z.drawImage(5, 90, composite({pictures["setUp_Button"], pictures["setUp_Mask"]}));
        z.drawImage(5, 125, composite({pictures["startARace_Button"], pictures["startARace_Mask"]}));
        z.drawImage(5, 160, composite({pictures["advancedTopics_Button"], pictures["advancedTopics_Mask"]}));
        z.end();
        sheet.save(QDir(preview).filePath(QStringLiteral("preview-details.png")));
        splashLogo().save(QDir(preview).filePath(QStringLiteral("preview-splash.png")));
    }
    return ok ? 0 : 1;
}
