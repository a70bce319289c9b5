// Project labels and the ordered label map.
#include "ui/project_labels.h"

#include <algorithm>

namespace quorvin {

std::string project_label(const ProjectRow& project) {
    // For an empty reference the conditional yields a temporary that the const reference keeps
    // alive to the return, e.g. name "Acme" with no reference gives "Acme  [no reference]".
    const std::string& reference =
        project.reference.empty() ? std::string("no reference") : project.reference;
    return project.name + "  [" + reference + "]";
}

std::string project_name_from_label(std::string_view label) {
    const std::size_t cut = label.find("  [");
    // Without a "  [" find gives npos, and substr(0, npos) keeps the whole label.
    return std::string(label.substr(0, cut));
}

void LabelMap::assign(const std::string& label, std::int64_t project_id) {
    // try_emplace stores items_.size(), the slot the new pair is about to take, only for a new
    // label; for a repeat index_ is left alone and the id is overwritten in its old slot.
    auto [position, inserted] = index_.try_emplace(label, items_.size());
    if (inserted) {
        items_.emplace_back(label, project_id);
    } else {
        items_[position->second].second = project_id;
    }
}

std::optional<std::int64_t> LabelMap::find(std::string_view label) const {
    auto found = index_.find(std::string(label));
    if (found == index_.end()) return std::nullopt;
    return items_[found->second].second;
}

std::optional<std::string> LabelMap::first_label_for(std::int64_t project_id) const {
    auto found = std::find_if(items_.begin(), items_.end(),
                              [&](const auto& item) { return item.second == project_id; });
    if (found == items_.end()) return std::nullopt;
    return found->first;
}

ProjectChoices project_choices(const std::vector<ProjectRow>& projects) {
    ProjectChoices choices;
    choices.labels.reserve(projects.size());
    for (const ProjectRow& project : projects) {
        std::string label = project_label(project);
        choices.map.assign(label, project.id);
        // The label is moved only after assign has copied it into the map; labels keeps repeats,
        // so it can be longer than map.size().
        choices.labels.push_back(std::move(label));
    }
    return choices;
}

}  // namespace quorvin
