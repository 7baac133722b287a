/*
 * Adds the backdrop once, when the view first joins the stage; with no texture it stays empty and
 * tries again on the next joining.
 */
#include "velna/view/DefaultView.h"

#include "engine/display/Picture.h"
#include "velna/Config.h"

namespace velna {

void DefaultView::onAddedToStage() {
    if (numChildren() > 0) return;
    auto bg = texture("bg");
    if (!bg) return;
    auto* picture = addNew<engine::display::Picture>(bg);
    picture->setWidth(static_cast<float>(app.config->stageWidth));
    picture->setHeight(static_cast<float>(app.config->stageHeight));
}

}  // namespace velna
