// SPDX-License-Identifier: GPL-3.0-or-later
// Draws QUIRNA's toolbar pictures and window icon as small pixel pictures and writes them as
// PNG files into the folder given on the command line.
//
// Pictures 1 to 3 and the window icon use only the 16 classic VGA colours on a transparent
// ground; pictures 4 to 6 are black and red on an opaque white ground.
#include <QColor>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <cstdio>
#include <functional>

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kRed(255, 0, 0);
const QColor kMaroon(128, 0, 0);
const QColor kYellow(255, 255, 0);
const QColor kOlive(128, 128, 0);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);
const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);

// Pixel-exact drawing: every coordinate names a pixel, every range is inclusive.
class Canvas {
  public:
    Canvas(int size, const QColor& ground) : image_(size, size, QImage::Format_ARGB32) {
        image_.fill(ground);
    }

    void fill(int x0, int y0, int x1, int y1, const QColor& c) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                dot(x, y, c);
    }
    void frame(int x0, int y0, int x1, int y1, const QColor& c) {
        fill(x0, y0, x1, y0, c);
        fill(x0, y1, x1, y1, c);
        fill(x0, y0, x0, y1, c);
        fill(x1, y0, x1, y1, c);
    }
    void box(int x0, int y0, int x1, int y1, const QColor& inside, const QColor& edge) {
        fill(x0, y0, x1, y1, inside);
        frame(x0, y0, x1, y1, edge);
    }
    void dot(int x, int y, const QColor& c) {
        if (image_.rect().contains(x, y))
            image_.setPixelColor(x, y, c);
    }
    void line(QPoint from, QPoint to, const QColor& c, int width = 1) {
        QPainter p(&image_);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(c, width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        p.drawLine(from, to);
    }
    void polygon(const QPolygon& points, const QColor& inside, const QColor& edge) {
        QPainter p(&image_);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(edge, 1));
        p.setBrush(inside);
        p.drawPolygon(points);
    }
    // A filled triangle whose rows narrow by one pixel a side per row, from `base` towards
    // the tip: rows go down when step is 1, up when step is -1.
    void arrowHead(int centreLeft, int baseY, int halfWidth, int step, const QColor& c) {
        for (int row = 0; row < halfWidth; ++row)
            fill(centreLeft - halfWidth + 1 + row, baseY + row * step, centreLeft + halfWidth - row,
                 baseY + row * step, c);
    }

    const QImage& image() const { return image_; }

  private:
    QImage image_;
};

// 1: a lined sheet of paper with a folded corner.
QImage drawNewDoc() {
    Canvas c(32, Qt::transparent);
    c.polygon(QPolygon({{6, 2}, {21, 2}, {26, 7}, {26, 29}, {6, 29}}), kWhite, kBlack);
    c.polygon(QPolygon({{21, 2}, {21, 7}, {26, 7}}), kSilver, kBlack);
    for (int y = 10; y <= 26; y += 3)
        c.fill(9, y, 23, y, kBlue);
    c.fill(11, 3, 11, 28, kRed);
    return c.image();
}

// 2: an open folder, the front flap tilted forward.
QImage drawOpen() {
    Canvas c(32, Qt::transparent);
    c.polygon(QPolygon({{2, 6}, {10, 6}, {12, 8}, {24, 8}, {24, 26}, {2, 26}}), kOlive, kBlack);
    c.box(5, 10, 21, 16, kWhite, kBlack);
    c.polygon(QPolygon({{2, 26}, {8, 14}, {30, 14}, {24, 26}}), kYellow, kBlack);
    return c.image();
}

// 3: a floppy disk: dark body, metal shutter at the top, white label at the bottom.
QImage drawSave() {
    Canvas c(32, Qt::transparent);
    c.polygon(QPolygon({{3, 3}, {26, 3}, {28, 5}, {28, 28}, {3, 28}}), kNavy, kBlack);
    c.box(9, 3, 22, 12, kSilver, kBlack);
    c.fill(17, 5, 19, 10, kNavy);
    c.box(7, 16, 24, 28, kWhite, kBlack);
    for (int y = 19; y <= 25; y += 3)
        c.fill(9, y, 22, y, kGray);
    c.dot(5, 26, kBlack);
    return c.image();
}

// The page that pictures 4 and 5 share: a black frame on white.
Canvas page() {
    Canvas c(32, kWhite);
    c.frame(3, 1, 28, 30, kBlack);
    return c;
}

// 4: a page whose red top line goes down and black bottom line goes up.
QImage drawReverse() {
    Canvas c = page();
    c.fill(6, 5, 15, 6, kRed);
    c.fill(6, 12, 13, 12, kBlack);
    c.fill(6, 16, 13, 16, kBlack);
    c.fill(6, 20, 13, 20, kBlack);
    c.fill(6, 25, 15, 26, kBlack);
    // red: from the top line down to the bottom
    c.fill(18, 4, 19, 21, kRed);
    c.arrowHead(18, 21, 4, 1, kRed);
    // black: from the bottom line up to the top
    c.fill(23, 10, 24, 27, kBlack);
    c.arrowHead(23, 10, 4, -1, kBlack);
    return c.image();
}

// 5: a page of lines cut in two from top to bottom by a red jagged line.
QImage drawTailcut() {
    Canvas c = page();
    for (int y = 5; y <= 25; y += 5)
        c.fill(6, y, 25, y + 1, kBlack);
    const QList<QPoint> zigzag = {{17, 1},  {21, 5},  {15, 10}, {21, 15},
                                  {15, 20}, {21, 25}, {17, 30}};
    for (qsizetype i = 1; i < zigzag.size(); ++i) {
        // a white gap on both sides of the cut
        c.line(zigzag[i - 1] + QPoint(-1, 0), zigzag[i] + QPoint(-1, 0), kWhite);
        c.line(zigzag[i - 1] + QPoint(1, 0), zigzag[i] + QPoint(1, 0), kWhite);
    }
    for (qsizetype i = 1; i < zigzag.size(); ++i)
        c.line(zigzag[i - 1], zigzag[i], kRed);
    return c.image();
}

// 6: two black lines with a red dashed line between them.
QImage drawLineins() {
    Canvas c(32, kWhite);
    c.fill(2, 6, 29, 8, kBlack);
    c.fill(2, 23, 29, 25, kBlack);
    for (int x = 2; x <= 29; x += 6)
        c.fill(x, 15, qMin(x + 3, 29), 16, kRed);
    return c.image();
}

// The window icon: a blue notebook with a spiral and a label, a yellow pen across it.
QImage drawIcon32() {
    Canvas c(32, Qt::transparent);
    c.box(7, 3, 25, 30, kWhite, kBlack);
    c.box(5, 2, 23, 29, kBlue, kBlack);
    c.box(9, 6, 19, 11, kWhite, kBlack);
    c.fill(11, 8, 17, 8, kGray);
    for (int y = 5; y <= 27; y += 4) {
        c.fill(2, y, 7, y, kBlack);
        c.fill(2, y + 1, 7, y + 1, kSilver);
    }
    // the pen, from its red cap at the top right to its black point at the bottom left
    c.polygon(QPolygon({{26, 4}, {30, 8}, {17, 21}, {13, 17}}), kYellow, kBlack);
    c.polygon(QPolygon({{26, 4}, {30, 8}, {28, 10}, {24, 6}}), kRed, kBlack);
    c.polygon(QPolygon({{13, 17}, {17, 21}, {11, 24}}), kWhite, kBlack);
    c.fill(11, 23, 12, 24, kBlack);
    return c.image();
}

QImage drawIcon16() {
    Canvas c(16, Qt::transparent);
    c.box(3, 1, 12, 15, kWhite, kBlack);
    c.box(2, 0, 11, 14, kBlue, kBlack);
    c.box(4, 2, 9, 5, kWhite, kBlack);
    for (int y = 2; y <= 13; y += 3)
        c.fill(0, y, 3, y, kBlack);
    c.polygon(QPolygon({{13, 2}, {15, 4}, {9, 10}, {7, 8}}), kYellow, kBlack);
    c.fill(13, 2, 14, 3, kRed);
    c.fill(6, 10, 7, 11, kBlack);
    return c.image();
}

// The window icon for menus and software centres that want it larger: the 32-pixel picture
// enlarged pixel for pixel, so it keeps its sixteen colours and sharp edges.
std::function<QImage()> enlargedIcon(int size) {
    return [size] {
        return drawIcon32().scaled(size, size, Qt::KeepAspectRatio, Qt::FastTransformation);
    };
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: draw_icons OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::pair<const char*, std::function<QImage()>> pictures[] = {
        {"tb_newdoc.png", drawNewDoc},       {"tb_open.png", drawOpen},
        {"tb_save.png", drawSave},           {"tb_reverse.png", drawReverse},
        {"tb_tailcut.png", drawTailcut},     {"tb_line.png", drawLineins},
        {"quirna_32.png", drawIcon32},       {"quirna_16.png", drawIcon16},
        {"quirna_64.png", enlargedIcon(64)}, {"quirna_128.png", enlargedIcon(128)},
    };
    for (const auto& [name, draw] : pictures) {
        QImage image = draw();
        // pictures on white keep no alpha channel: 24-bit colour, as an image list wants them
        if (!image.hasAlphaChannel() || image.pixelColor(0, 0).alpha() == 255)
            image = image.convertToFormat(QImage::Format_RGB888);
        const QString path = out.filePath(QString::fromLatin1(name));
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
