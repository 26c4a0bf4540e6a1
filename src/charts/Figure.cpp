#include "charts/Figure.h"

Figure::Figure() = default;
