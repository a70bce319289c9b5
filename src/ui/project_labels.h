// Project labels: the text that stands for a project in every pick list, and the ordered map back to ids.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "database/rows.h"

namespace quorvin {

// "{name}  [{reference}]", or "{name}  [no reference]" when the reference is empty.
std::string project_label(const ProjectRow& project);

// The project name of a label: the label cut at its first "  [" (the whole label when there is none).
std::string project_name_from_label(std::string_view label);

// Label -> project id in the order the labels were first assigned. Assigning a label again keeps
// its place and takes the new id, so two projects with the same label map to the later one.
class LabelMap {
public:
    void assign(const std::string& label, std::int64_t project_id);
    std::optional<std::int64_t> find(std::string_view label) const;
    // The first label, in map order, that maps to the project.
    std::optional<std::string> first_label_for(std::int64_t project_id) const;
    const std::vector<std::pair<std::string, std::int64_t>>& items() const noexcept { return items_; }
    bool empty() const noexcept { return items_.empty(); }
    std::size_t size() const noexcept { return items_.size(); }
    void clear() noexcept {
        items_.clear();
        index_.clear();
    }

private:
    std::vector<std::pair<std::string, std::int64_t>> items_;
    std::unordered_map<std::string, std::size_t> index_;  // label -> position in items_
};

// The labels of the projects in their order, repeats included, and the map built from them.
struct ProjectChoices {
    std::vector<std::string> labels;
    LabelMap map;
};
ProjectChoices project_choices(const std::vector<ProjectRow>& projects);

}  // namespace quorvin
