#pragma once

// Stand-in until the charts land.
class Figure
{
public:
    Figure();
};
