// Project labels and the ordered label map.
#include <gtest/gtest.h>

#include "ui/project_labels.h"

namespace quorvin {
namespace {

// Builds a row with only id, name and reference set; every other field keeps its default.
ProjectRow project(std::int64_t id, const char* name, const char* reference) {
    ProjectRow row;
    row.id = id;
    row.name = name;
    row.reference = reference;
    return row;
}

// A label is the name, two spaces, then the reference in brackets, or "[no reference]" when the
// reference is empty. project_name_from_label cuts at the first two-space bracket. That is why
// "Acme  [Legal]" comes back as "Acme", while "A [b]" with one space stays whole.
TEST(ProjectLabel, NameTwoSpacesAndBracketedReference) {
    const struct {
        const char* name;
        const char* reference;
        const char* label;
        const char* name_back;
    } cases[] = {
        {"Acme Ltd", "", "Acme Ltd  [no reference]", "Acme Ltd"},
        {"Acme Ltd", "M-17", "Acme Ltd  [M-17]", "Acme Ltd"},
        {"Acme  [Legal]", "X", "Acme  [Legal]  [X]", "Acme"},
        {"A [b]", "no reference", "A [b]  [no reference]", "A [b]"},
        {"Café Ünïcode", "ß-1", "Café Ünïcode  [ß-1]", "Café Ünïcode"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(project_label(project(1, c.name, c.reference)), c.label);
        EXPECT_EQ(project_name_from_label(c.label), c.name_back);
    }
    // Text without a two-space bracket comes back whole, and empty text gives empty text.
    EXPECT_EQ(project_name_from_label("Bare name"), "Bare name");
    EXPECT_EQ(project_name_from_label(""), "");
}

// `labels` keeps every row in order, duplicates included. The map holds one entry per label at the
// place it first appeared, with the id of the last row that had it: "B  [1]" maps to 9, not 4. Id
// 4 therefore has no label of its own.
TEST(LabelMap, RepeatedLabelKeepsItsPlaceAndTakesTheLaterId) {
    const std::vector<ProjectRow> projects{
        project(4, "B", "1"),
        project(2, "A", ""),
        project(9, "B", "1"),
        project(3, "C", ""),
    };
    const ProjectChoices choices = project_choices(projects);
    EXPECT_EQ(choices.labels,
              (std::vector<std::string>{"B  [1]", "A  [no reference]", "B  [1]", "C  [no reference]"}));
    using Item = std::pair<std::string, std::int64_t>;
    EXPECT_EQ(choices.map.items(),
              (std::vector<Item>{{"B  [1]", 9}, {"A  [no reference]", 2}, {"C  [no reference]", 3}}));
    EXPECT_EQ(choices.map.find("B  [1]"), 9);
    EXPECT_EQ(choices.map.find("B"), std::nullopt);
    EXPECT_EQ(choices.map.first_label_for(9), "B  [1]");
    EXPECT_EQ(choices.map.first_label_for(4), std::nullopt);
    EXPECT_EQ(choices.map.first_label_for(3), "C  [no reference]");
}

}  // namespace
}  // namespace quorvin
