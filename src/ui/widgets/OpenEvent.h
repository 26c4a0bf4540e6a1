#pragma once

#include <functional>

/// The Open event of the kinds that raise one. The window runs onOpen once, after every
/// designed control of the window exists and before the window's own open handler.
class OpenEvent
{
public:
    virtual ~OpenEvent() = default;

    std::function<void()> onOpen;
};
