#include "ui/main/eventControlTree.h"

eventControlTree::eventControlTree(QWidget* parent)
    : Container(parent)
{}
