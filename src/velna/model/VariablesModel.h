// The story variables: every row of the table `variables` in memory, in table order. Decisions and
// inputs change them (each change is written at once); conditions and texts read them. The player's
// name is the variable "username".
//
// Owns its records; callers get pointers that stay valid for the life of the model.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "velna/model/MainModel.h"
#include "velna/utils/connection/local/DBConnection.h"

namespace velna {

struct StoryVariable {
    int64_t id = 0;
    std::string type;   // "input" marks a variable that an input node fills
    std::string name;
    nlohmann::json value;  // a text as read or typed, a number after "add"/"sub", as given after "set"
};

class VariablesModel : public MainModel {
public:
    explicit VariablesModel(AppContext& app);
    ~VariablesModel() override;

    bool loaded() const { return m_loaded; }
    const std::vector<StoryVariable>& variables() const { return m_variables; }

    // Ids given as texts ("12") match the number.
    StoryVariable* getVariableById(const nlohmann::json& id);
    StoryVariable* getVariableById(int64_t id);
    StoryVariable* getVariableByName(const std::string& name);

    // Writes the value, as text, to the variable's row; callback runs once the write has run.
    void saveVariable(const StoryVariable& variable, std::function<void()> callback = nullptr);
    // The write of saveVariable, for a caller that commits it together with other statements.
    static Statement saveStatement(const StoryVariable& variable);

    // Fills "%name%" of every variable of type "input" with its value, in variable order.
    std::string insertVars(const std::string& text) const;

private:
    std::vector<StoryVariable> m_variables;
    bool m_loaded = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace velna
