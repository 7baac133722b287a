// The one recorded phone call that the story has made available (by an "anruf" node), which the
// header offers to play. The table holds at most one row; recording a call replaces it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Signal.h"
#include "velna/model/MainModel.h"

namespace velna {

struct Phonecall {
    std::string filename;
    std::string text_id;
    int64_t id = 0;
    int64_t has_clicked = 0;
};

class PhonecallsModel : public MainModel {
public:
    explicit PhonecallsModel(AppContext& app);
    ~PhonecallsModel() override;

    bool loaded() const { return m_loaded; }
    // Replaces the recorded call with the one of an "anruf" payload (filename, text_id), not yet
    // opened; when written, the rows are read again and phonecallChanged is emitted.
    void setCurrentPhonecall(const nlohmann::json& payload);
    std::optional<Phonecall> getCurrentPhonecall() const;
    // Marks the current call as opened, in memory and in the table.
    void setClicked();

    // The header checks for a call when this fires.
    engine::core::Signal<> phonecallChanged;

private:
    void read(bool announce);

    std::vector<Phonecall> m_calls;
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
