// The lowest view: the picture "bg" stretched over the whole stage.
#pragma once

#include "velna/view/MainView.h"

namespace velna {

class DefaultView : public MainView {
public:
    using MainView::MainView;

protected:
    void onAddedToStage() override;
};

}  // namespace velna
