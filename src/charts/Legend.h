#pragma once

#include <QColor>

class ChartGraphics;
class Graph;

/// Positions of a legend inside its graph's plot box.
enum : int
{
    LocationTopRight = 0,
    LocationTopLeft = 1,
    LocationBottomRight = 2,
    LocationBottomLeft = 3,
    LocationTopCenter = 4,
    LocationBottomCenter = 5,
    LocationMiddleRight = 6,
    LocationMiddleLeft = 7,
};

/// A graph's legend: a framed box inside the plot box that lists the graph's traces, each
/// with its name and a sample of its line and marker. Owned by its graph.
class Legend final
{
public:
    /// A hidden legend of \a graph (not owned) in the top right corner.
    explicit Legend(Graph* graph);
    /// As above, at \a location (an invalid code gives the top right corner).
    Legend(Graph* graph, int location);

    /// Draws the legend over the plot box that the graph's last drawing recorded; nothing
    /// when it is hidden.
    void Draw(ChartGraphics* g) const;

    /// Stores a position code 0..7; any other value stores LocationTopRight.
    void Location(int location);

    int Location() const
    {
        return mLocation;
    }

    /// Point size of the names and of "...".
    int TextSize = 11;
    bool Visible = false;
    QColor BoxColor = QColor(255, 255, 255);
    QColor BoxFrameColor = QColor(0, 0, 0);
    QColor TextColor = QColor(0, 0, 0);

private:
    void SetDefaults();

    int mLocation = LocationTopRight;
    Graph* mGraph = nullptr;
};
