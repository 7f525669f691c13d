/*
 * Keeps the one registered maker of transfer windows and calls it for each Make.
 */
#include "library/TransferStatusWindow.h"

namespace {
TransferStatusWindow::Maker& RegisteredMaker()
{
    // Built on first use, so registration works during static initialisation too.
    static TransferStatusWindow::Maker maker;
    return maker;
}
}  // namespace

void TransferStatusWindow::SetMaker(Maker maker) { RegisteredMaker() = std::move(maker); }

TransferStatusWindow* TransferStatusWindow::Make(VynNode* node)
{
    const Maker& maker = RegisteredMaker();
    return maker ? maker(node) : nullptr;
}
