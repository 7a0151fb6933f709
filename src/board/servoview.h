#pragma once

#include "servo.h"

#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <memory>

class QPainter;

namespace board {

// One servo: its body, the scale of its travel and its horn at the angle it
// has reached; a red mark shows where it is heading. What never moves (the
// title, the case, the scale, and whatever lies beneath the view) is drawn
// once into a picture; a frame of the animation paints only the parts of
// the view that the horn, the mark and the angle text left or entered.
class ServoView : public QWidget {
public:
    ServoView(int channel, const Servo& servo, QWidget* parent);

    // Schedules a repaint of whatever the servo's motion changed since it
    // was last shown; nothing when it looks the same.
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;

    void resizeEvent(QResizeEvent*) override { measure(); }
    void moveEvent(QMoveEvent*) override { background_ = QPixmap(); }
    void changeEvent(QEvent* event) override;

private:
    // The outline's width, of the case and of the horn.
    static constexpr double kOutline = 1.5;

    // What the view shows of the servo. The horn is drawn at a tenth of a
    // degree: finer steps would not move a pixel.
    struct Shown {
        double angle = -1;
        int target = -1;
        bool moving = false;
        bool operator==(const Shown& o) const {
            return angle == o.angle && target == o.target && moving == o.moving;
        }
    };
    Shown current() const;
    // Whether the angle text of one differs from that of the other.
    static bool textDiffers(const Shown& a, const Shown& b);

    QFont boldFont() const;
    // The pictures of the angle text's pieces in this view's font, colour
    // and pixel ratio, shared by every view that looks the same.
    struct TextPictures;
    TextPictures& textPictures(qreal ratio);

    // Where the parts go, worked out again when the size or the font
    // changes and not for every frame.
    void measure();
    int textHeight() const { return textHeight_; }
    double radius() const { return radius_; }
    QPointF pivot() const { return pivot_; }
    QRect textRect() const;
    // Everything the horn covers at an angle, with room for the outline and
    // the antialiased edge.
    QRect hornRect(double angle) const;
    QRect markRect(int target) const;

    // The parts that never move, over what the parent draws beneath the
    // view (its frame and background), taken from the parent once.
    void drawBackground(qreal ratio);

    // The pictures that turn: the horn, a tapered arm on a round hub, with
    // holes for a linkage, and the mark, both pointing to the right of the
    // hub (180 degrees). Drawn once: turning a picture costs a fraction of
    // drawing the shape again. The horn is filled twice, first a little
    // larger in the outline's colour: the outline of the whole shape, with
    // none of the lines where its parts overlap.
    void drawTurningParts(qreal ratio);

    // A bar from a to b with round ends of the given radii, filled with the
    // painter's brush.
    static void fillBar(QPainter& p, QPointF a, QPointF b, double ra, double rb);

    static QPointF direction(double angle);

    int channel_;
    const Servo& servo_;
    Shown shown_;
    QPixmap background_;
    std::shared_ptr<TextPictures> texts_;
    int textHeight_ = 0;
    double radius_ = 0;
    QPointF pivot_;
    QImage horn_;        // the horn at 180 degrees
    QPointF hornOrigin_; // the picture's top left corner, from the hub
    QImage mark_;        // the mark at 180 degrees
    QPointF markOrigin_;
};

} // namespace board
