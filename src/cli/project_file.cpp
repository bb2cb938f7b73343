// The project file read with toml++: each key handed to the command line's own option code.
#include "cli/project_file.h"

#include "cli/command_line.h"
#include "cli/convert_job.h"
#include "cli/data_file.h"
#include "cli/output_clashes.h"
#include "cli/palette_input.h"
#include "cli/sprite_label.h"
#include "conversion/output_form.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <toml++/toml.h>

namespace grivane {

namespace {

// Far more than any project of sprites needs; a file beyond it is no project file.
constexpr std::size_t kMaxProjectFileBytes = std::size_t{4} << 20;

// What a key's value must be, and how it reaches its option.
enum class ValueType {
    Text,     // a string, the option's value
    Switch,   // true or false: the option given or not
    Count,    // an integer, the option's value in decimal
    Texts,    // a string or an array of strings: the option once for each
    Special,  // read by the project code itself (picture, palette, forms, index, animations)
};

struct KeyRow {
    std::string_view key;
    const char* option;  // the long option the key stands for; nullptr for the special keys
    ValueType type;
};

// The keys of a [[sprite]] table (and of [defaults]); each means what its option means.
constexpr KeyRow kSpriteKeys[] = {
    {"picture", nullptr, ValueType::Special},
    {"name", "name", ValueType::Text},
    {"kind", "kind", ValueType::Text},
    {"palette", nullptr, ValueType::Special},
    {"autodetect", "autodetect", ValueType::Switch},
    {"key", "key", ValueType::Text},
    {"nearest", "nearest", ValueType::Switch},
    {"strict", "strict", ValueType::Switch},
    {"frames", "frames", ValueType::Text},
    {"skip-empty", "skip-empty", ValueType::Switch},
    {"frame", "frame", ValueType::Count},
    {"tag", "tag", ValueType::Text},
    {"layer", "layer", ValueType::Texts},
    {"table", "table", ValueType::Switch},
    {"dedupe", "dedupe", ValueType::Switch},
    {"mirror", "mirror", ValueType::Switch},
    {"crop", "crop", ValueType::Switch},
    {"index", nullptr, ValueType::Special},
    {"animations", nullptr, ValueType::Special},
    {"forms", nullptr, ValueType::Special},
};

// The forms a sprite can be written in, and the extension of each one's file: the two ASM
// syntaxes and the C form and header differ, so that one sprite may have all five.
struct ProjectForm {
    std::string_view spelling;
    std::string_view format;
    std::string_view syntax;
    std::string_view extension;
};
constexpr ProjectForm kForms[] = {
    {"bin", "bin", "", "bin"},
    {"asm", "asm", "motorola", "asm"},
    {"gnu asm", "asm", "gnu", "s"},
    {"c", "c", "", "c"},
    {"h", "h", "", "h"},
};

struct ProjectAggregateKey {
    std::string_view key;
    ProjectAggregate::Form form;
};
constexpr ProjectAggregateKey kAggregateKeys[] = {
    {"header", ProjectAggregate::Form::Header},
    {"asm", ProjectAggregate::Form::Asm},
    {"gnu-asm", ProjectAggregate::Form::GnuAsm},
};

// A path spelt one way, without "." or ".." steps or a closing '/', relative paths kept
// relative: the way the project names it everywhere, so that two spellings of a file are one.
std::string normalPath(const std::string& path) {
    std::string normal = std::filesystem::path(path).lexically_normal().generic_string();
    if (normal.size() > 1 && normal.ends_with('/')) normal.pop_back();
    return normal.empty() ? "." : normal;
}

// A file of a folder, spelt as normalPath spells it.
std::string normalPathIn(const std::string& folder, const std::string& name) {
    return normalPath(pathIn(folder, name));
}

int lineOf(const toml::node& node) { return static_cast<int>(node.source().begin.line); }

std::string inQuotes(std::string_view text) { return "'" + std::string(text) + "'"; }

// The reader's state: the file's name for messages, and its folder for the paths in it.
struct Reader {
    std::string file;
    std::string folder;  // empty: the current folder
    FallbackDecoder fallback;

    ProjectError error(int line, std::string_view key, const std::string& reason) const {
        return {file + ":" + std::to_string(line) + ": " + std::string(key) + ": " + reason};
    }
    // A path of the project file's, from its folder unless absolute.
    std::string resolve(const std::string& path) const {
        if (folder.empty() || path.starts_with('/')) return normalPath(path);
        return normalPathIn(folder, path);
    }
};

// One key of a sprite, its own or from [defaults], with where it was written.
struct Entry {
    const toml::node* value;
    int line;
};
using Entries = std::map<std::string, Entry, std::less<>>;

const KeyRow* spriteKey(std::string_view key) {
    for (const KeyRow& row : kSpriteKeys) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

// The keys of a table, each checked to be a key of a sprite, over those already there.
std::optional<ProjectError> collect(const Reader& reader, const toml::table& table,
                                    Entries& entries) {
    for (const auto& [key, value] : table) {
        const int line = static_cast<int>(key.source().begin.line);
        if (!spriteKey(key.str())) return reader.error(line, key.str(), "unknown key");
        entries.insert_or_assign(std::string(key.str()), Entry{&value, line});
    }
    return std::nullopt;
}

std::optional<std::string> textOf(const toml::node& node) {
    if (const auto* text = node.as_string()) return text->get();
    return std::nullopt;
}

// A plain key's value as the option's values: one, one per string of an array, or none for a
// switch that is false. The words when the value is of the wrong type.
std::variant<std::vector<std::string>, std::string> optionValues(ValueType type,
                                                                 const toml::node& value) {
    switch (type) {
        case ValueType::Text:
            if (!value.is_string()) return "must be a string";
            return std::vector{*textOf(value)};
        case ValueType::Switch:
            if (!value.is_boolean()) return "must be true or false";
            if (!value.as_boolean()->get()) return std::vector<std::string>{};
            return std::vector<std::string>{{}};
        case ValueType::Count:
            if (!value.is_integer()) return "must be an integer";
            return std::vector{std::to_string(value.as_integer()->get())};
        case ValueType::Texts:
            if (value.is_string()) return std::vector{*textOf(value)};
            if (const auto* array = value.as_array();
                array && array->is_homogeneous<std::string>()) {
                std::vector<std::string> texts;
                for (const toml::node& each : *array) texts.push_back(*textOf(each));
                return texts;
            }
            return "must be a string or an array of strings";
        case ValueType::Special:
            break;
    }
    return std::vector<std::string>{};
}

// A key of a plain type handed to its option; the words when its value is of the wrong type or
// the option refuses it.
std::optional<std::string> applyPlain(const KeyRow& row, const toml::node& value,
                                      ConvertOptions& options, std::set<std::string>& given) {
    auto values = optionValues(row.type, value);
    if (auto* words = std::get_if<std::string>(&values)) return std::move(*words);
    const auto& texts = std::get<std::vector<std::string>>(values);
    for (const std::string& text : texts) {
        if (auto refusal = applyOption(options, row.option, text)) return refusal;
    }
    if (!texts.empty()) given.insert(row.option);
    return std::nullopt;
}

// "palette": four colours as -p writes them (a string with commas, or an array of four), or a
// palette file as --palette-file names it.
std::optional<std::string> applyPalette(const Reader& reader, const toml::node& value,
                                        ConvertOptions& options, std::set<std::string>& given) {
    std::string text;
    if (const auto* array = value.as_array(); array && array->is_homogeneous<std::string>()) {
        for (const toml::node& each : *array) text += (text.empty() ? "" : ",") + *textOf(each);
    } else if (value.is_string()) {
        text = *textOf(value);
    } else {
        return "must be a string (colours or a palette file) or an array of colours";
    }
    const bool colours = text.find(',') != std::string::npos;
    const char* option = colours ? "palette" : "palette-file";
    if (auto refusal = applyOption(options, option, colours ? text : reader.resolve(text))) {
        return refusal;
    }
    given.insert(option);
    return std::nullopt;
}

// "animations": a table of NAME = [K, ...] or NAME = { frames = [K, ...], ms = MS } (or ms =
// [MS, ...], one a frame), each what --animation NAME=K,...@MS (or @MS,MS,...) is.
std::optional<std::string> animationText(std::string_view name, const toml::node& value) {
    const toml::node* frames = &value;
    std::string duration;
    if (const auto* table = value.as_table()) {
        for (const auto& [key, part] : *table) {
            if (key.str() == "frames") {
                frames = &part;
            } else if (key.str() == "ms" && part.is_integer()) {
                duration = "@" + std::to_string(part.as_integer()->get());
            } else if (const auto* each = part.as_array();
                       key.str() == "ms" && each && each->is_homogeneous<std::int64_t>()) {
                for (const toml::node& ms : *each) {
                    duration +=
                        (duration.empty() ? "@" : ",") + std::to_string(ms.as_integer()->get());
                }
            } else {
                return std::nullopt;
            }
        }
    }
    const auto* array = frames->as_array();
    if (!array || !array->is_homogeneous<std::int64_t>()) return std::nullopt;
    std::string text = std::string(name) + "=";
    for (std::size_t i = 0; i < array->size(); ++i) {
        text += (i ? "," : "") + std::to_string((*array)[i].as_integer()->get());
    }
    return text + duration;
}

std::optional<std::string> applyAnimations(const toml::node& value, ConvertOptions& options,
                                           std::set<std::string>& given) {
    const auto* table = value.as_table();
    if (!table) return "must be a table of animations";
    // In the order written, as --animation takes them; the table itself is ordered by name.
    std::vector<std::pair<const toml::key*, const toml::node*>> written;
    for (const auto& [name, animation] : *table) written.emplace_back(&name, &animation);
    std::sort(written.begin(), written.end(), [](const auto& a, const auto& b) {
        const toml::source_position x = a.first->source().begin;
        const toml::source_position y = b.first->source().begin;
        return std::pair(x.line, x.column) < std::pair(y.line, y.column);
    });
    for (const auto& [key, node] : written) {
        const toml::key& name = *key;
        const toml::node& animation = *node;
        const std::optional<std::string> text = animationText(name.str(), animation);
        if (!text) {
            return "the animation " + inQuotes(name.str()) +
                   " must be [K, ...] or { frames = [K, ...], ms = MS or [MS, ...] }";
        }
        if (auto refusal = applyOption(options, "animation", *text)) return refusal;
    }
    if (!table->empty()) given.insert("animation");
    return std::nullopt;
}

// "forms": the rows of the forms, in the order given, each once.
std::variant<std::vector<const ProjectForm*>, std::string> formsOf(const toml::node& value) {
    const auto* array = value.as_array();
    if (!array || !array->is_homogeneous<std::string>() || array->empty()) {
        return "must be an array of forms (\"bin\", \"asm\", \"gnu asm\", \"c\", \"h\")";
    }
    std::vector<const ProjectForm*> forms;
    for (const toml::node& each : *array) {
        const std::string spelling = *textOf(each);
        const auto* form =
            std::find_if(std::begin(kForms), std::end(kForms),
                         [&](const ProjectForm& row) { return row.spelling == spelling; });
        if (form == std::end(kForms)) {
            return "unknown form " + inQuotes(spelling) + " (bin, asm, gnu asm, c or h)";
        }
        if (std::find(forms.begin(), forms.end(), form) != forms.end()) {
            return "the form " + inQuotes(spelling) + " is given twice";
        }
        forms.push_back(form);
    }
    return forms;
}

// A sprite's keys as options, with its picture, its forms and whether it has an index file.
struct SpriteOptions {
    ConvertOptions options;
    std::set<std::string> given;
    std::vector<const ProjectForm*> forms;
    bool index = false;
    int line = 0;
};

std::string baseNameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

std::optional<ProjectError> applySpecial(const Reader& reader, const std::string& key,
                                         const Entry& entry, SpriteOptions& sprite) {
    std::optional<std::string> refusal;
    if (key == "picture") {
        const std::optional<std::string> picture = textOf(*entry.value);
        if (!picture || picture->empty())
            return reader.error(entry.line, key, "must be a file name");
        sprite.options.pictures = {reader.resolve(*picture)};
    } else if (key == "palette") {
        refusal = applyPalette(reader, *entry.value, sprite.options, sprite.given);
    } else if (key == "animations") {
        refusal = applyAnimations(*entry.value, sprite.options, sprite.given);
    } else if (key == "index") {
        if (!entry.value->is_boolean())
            refusal = "must be true or false";
        else
            sprite.index = entry.value->as_boolean()->get();
    } else if (key == "forms") {
        auto forms = formsOf(*entry.value);
        if (auto* words = std::get_if<std::string>(&forms))
            refusal = std::move(*words);
        else
            sprite.forms = std::get<std::vector<const ProjectForm*>>(forms);
    }
    if (refusal) return reader.error(entry.line, key, *refusal);
    return std::nullopt;
}

std::optional<ProjectError> applyEntries(const Reader& reader, const Entries& entries,
                                         SpriteOptions& sprite) {
    for (const auto& [key, entry] : entries) {
        const KeyRow& row = *spriteKey(key);
        if (row.type == ValueType::Special) {
            if (auto error = applySpecial(reader, key, entry, sprite)) return error;
        } else if (auto refusal = applyPlain(row, *entry.value, sprite.options, sprite.given)) {
            return reader.error(entry.line, key, *refusal);
        }
    }
    if (sprite.options.pictures.empty()) {
        return reader.error(sprite.line, "picture", "every sprite needs its picture");
    }
    if (!sprite.options.spriteName) {
        sprite.options.spriteName = labelFromFileName(baseNameOf(sprite.options.pictures.front()));
    }
    if (!isLabel(*sprite.options.spriteName)) {
        return reader.error(
            entries.contains("name") ? entries.find("name")->second.line : sprite.line, "name",
            inQuotes(*sprite.options.spriteName) +
                " is no label (letters, digits and _, no digit first)");
    }
    return std::nullopt;
}

// The picture and the palette file, read before anything is written: a missing one is the
// project's fault, named at its key.
std::optional<ProjectError> checkInputs(const Reader& reader, const Entries& entries,
                                        const std::string& picture) {
    struct stat status {};
    if (::stat(picture.c_str(), &status) != 0) {
        return reader.error(entries.find("picture")->second.line, "picture",
                            picture + ": " + std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return reader.error(entries.find("picture")->second.line, "picture",
                            picture + ": is a folder");
    }
    return std::nullopt;
}

// The palette files read so far, each once however many sprites name it.
using PaletteFiles = std::map<std::string, FilePalette, std::less<>>;

// The job of one of a sprite's forms, its options checked as the command line checks them.
std::variant<ConvertJob, ProjectError> formJob(const Reader& reader, const SpriteOptions& sprite,
                                               const ProjectForm& form,
                                               const std::string& outputDir) {
    ConvertOptions options = sprite.options;
    std::set<std::string> given = sprite.given;
    const std::string& name = *options.spriteName;
    options.form = findOutputForm(form.format, form.syntax);
    options.output = normalPathIn(outputDir, name + "." + std::string(form.extension));
    given.insert("output");
    // Keys that belong to some forms only: the frame table to the texts, the index to BIN,
    // where the animations live in the index.
    if (isBin(*options.form)) {
        options.table = false;
        given.erase("table");
        if (sprite.index) {
            options.index = normalPathIn(outputDir, name + ".idx");
            given.insert("index");
        } else {
            options.animations.clear();
            given.erase("animation");
        }
    }
    const auto isGiven = [&](const char* option) { return given.contains(option); };
    const std::string where = "sprite " + inQuotes(name);
    if (auto refusal = checkOptionRules(options, isGiven)) {
        return reader.error(sprite.line, where, *refusal);
    }
    auto planned = planJobs(options);
    if (auto* refusal = std::get_if<UsageError>(&planned)) {
        return reader.error(sprite.line, where, refusal->message);
    }
    ConvertJob job = std::move(std::get<std::vector<ConvertJob>>(planned).front());
    job.ifChanged = true;
    return job;
}

// The palette file's slots (and a masked sprite's key, unless it has its own) for the job.
std::optional<ProjectError> takePaletteFile(const Reader& reader, const Entries& entries,
                                            const ConvertOptions& options, PaletteFiles& files,
                                            ConvertJob& job) {
    if (options.paletteFile.empty()) return std::nullopt;
    auto known = files.find(options.paletteFile);
    if (known == files.end()) {
        auto read = readPaletteInput(options.paletteFile, reader.fallback);
        if (const auto* reason = std::get_if<std::string>(&read)) {
            return reader.error(entries.find("palette")->second.line, "palette",
                                options.paletteFile + ": " + *reason);
        }
        known = files.emplace(options.paletteFile, std::get<FilePalette>(read)).first;
    }
    job.palette = known->second.palette;
    if (!options.key && options.kind == SpriteKind::GraphlibMasked) job.key = known->second.key;
    return std::nullopt;
}

void noteInput(ProjectPlan& plan, const std::string& path) {
    if (std::find(plan.inputs.begin(), plan.inputs.end(), path) == plan.inputs.end()) {
        plan.inputs.push_back(path);
    }
}

// Each aggregate takes in every sprite's file of its form, which the sprite then has.
void addAggregatedForms(const ProjectPlan& plan, std::vector<const ProjectForm*>& forms) {
    for (const ProjectAggregate& aggregate : plan.aggregates) {
        const ProjectForm* form = &kForms[aggregate.form == ProjectAggregate::Form::Header ? 4
                                          : aggregate.form == ProjectAggregate::Form::Asm  ? 1
                                                                                           : 2];
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
    }
}

// No two sprites may share a name: told at the key the name comes from, the name key or, for a
// name the picture gives, the picture.
std::optional<ProjectError> nameClash(const Reader& reader, const Entries& entries,
                                      const std::string& name, const ProjectPlan& plan) {
    const auto other = std::find_if(plan.sprites.begin(), plan.sprites.end(),
                                    [&](const ProjectSprite& each) { return each.name == name; });
    if (other == plan.sprites.end()) return std::nullopt;
    const std::string line = std::to_string(other->line);
    if (const auto named = entries.find("name"); named != entries.end()) {
        return reader.error(
            named->second.line, "name",
            "a sprite named " + inQuotes(name) + " is at line " + line + " already");
    }
    return reader.error(
        entries.find("picture")->second.line, "picture",
        other->nameFromPicture
            ? "the name " + inQuotes(name) +
                  " comes from this picture and from the picture of the sprite at line " + line +
                  "; give one of them name = \"...\""
            : "the name " + inQuotes(name) + " comes from this picture, and the sprite at line " +
                  line + " has it already; give this one name = \"...\"");
}

// One [[sprite]] table: its keys over the defaults, then a job for each of its forms.
std::optional<ProjectError> addSprite(const Reader& reader, const Entries& defaults,
                                      const toml::table& table, PaletteFiles& palettes,
                                      ProjectPlan& plan) {
    Entries entries = defaults;
    if (auto error = collect(reader, table, entries)) return error;
    SpriteOptions sprite;
    sprite.line = lineOf(table);
    sprite.forms = {&kForms[1]};  // asm, as on the command line
    if (auto error = applyEntries(reader, entries, sprite)) return error;
    addAggregatedForms(plan, sprite.forms);
    const std::string& picture = sprite.options.pictures.front();
    if (auto error = checkInputs(reader, entries, picture)) return error;
    const std::string& name = *sprite.options.spriteName;
    const bool named = entries.contains("name");
    if (auto error = nameClash(reader, entries, name, plan)) return error;
    plan.sprites.push_back({name, sprite.line, plan.jobs.size(), sprite.forms.size(), !named});
    noteInput(plan, picture);
    if (!sprite.options.paletteFile.empty()) noteInput(plan, sprite.options.paletteFile);
    for (const ProjectForm* form : sprite.forms) {
        auto job = formJob(reader, sprite, *form, plan.outputDir);
        if (auto* error = std::get_if<ProjectError>(&job)) return std::move(*error);
        ConvertJob& made = plan.jobs.emplace_back(std::move(std::get<ConvertJob>(job)));
        if (auto error = takePaletteFile(reader, entries, sprite.options, palettes, made)) {
            return error;
        }
    }
    return std::nullopt;
}

const ProjectAggregateKey* aggregateKey(std::string_view key) {
    for (const ProjectAggregateKey& row : kAggregateKeys) {
        if (row.key == key) return &row;
    }
    return nullptr;
}

// One of the project's own keys of a string: the output folder, the aggregates' prefix or an
// aggregate's file.
std::optional<ProjectError> readProjectKey(const Reader& reader, std::string_view key,
                                           const toml::node& value, int line, ProjectPlan& plan) {
    const ProjectAggregateKey* aggregate = aggregateKey(key);
    if (key != "output" && key != "name" && !aggregate)
        return reader.error(line, key, "unknown key");
    const std::optional<std::string> text = textOf(value);
    if (!text || text->empty()) return reader.error(line, key, "must be a non-empty string");
    if (key == "output") {
        plan.outputDir = reader.resolve(*text);
    } else if (key == "name") {
        if (!isLabel(*text)) return reader.error(line, key, inQuotes(*text) + " is no label");
        plan.indexName = *text;
    } else {
        // A file of the output folder, as every sprite's are.
        if (text->find('/') != std::string::npos) {
            return reader.error(line, key, "names a file of the output folder, without a '/'");
        }
        plan.aggregates.push_back({aggregate->form, *text, line});
    }
    return std::nullopt;
}

// The project's own keys: the output folder, the aggregates' prefix and files, and [defaults];
// the [[sprite]] tables are read after them.
std::optional<ProjectError> readTopLevel(const Reader& reader, const toml::table& root,
                                         Entries& defaults, ProjectPlan& plan) {
    plan.outputDir = normalPath(reader.folder);
    plan.indexName = "sprites";
    for (const auto& [key, value] : root) {
        const std::string_view name = key.str();
        const int line = static_cast<int>(key.source().begin.line);
        if (name == "sprite") {
            if (!value.is_array_of_tables())
                return reader.error(line, name, "must be [[sprite]] tables");
        } else if (name == "defaults") {
            if (!value.is_table()) return reader.error(line, name, "must be a table");
        } else if (auto error = readProjectKey(reader, name, value, line, plan)) {
            return error;
        }
    }
    for (ProjectAggregate& aggregate : plan.aggregates) {
        aggregate.path = normalPathIn(plan.outputDir, aggregate.path);
    }
    if (const auto* table = root["defaults"].as_table()) {
        if (auto error = collect(reader, *table, defaults)) return error;
        for (const char* own : {"picture", "name"}) {
            if (defaults.contains(own)) {
                return reader.error(defaults.find(own)->second.line, own,
                                    "belongs in a [[sprite]] table, not in [defaults]");
            }
        }
    }
    return std::nullopt;
}

// The files of one job, as plannedOutputs lists them: its output and index, then its other
// forms'.
void addJobOutputs(const ConvertJob& job, std::vector<std::string>& outputs) {
    outputs.push_back(job.output);
    if (!job.index.empty()) outputs.push_back(job.index);
    for (const ConvertJob& other : job.sameSprite) addJobOutputs(other, outputs);
}

// Each sprite's forms as one job, so that its files land all or none, from one reading of its
// picture: the first form's job takes the others.
void joinForms(ProjectPlan& plan) {
    std::vector<ConvertJob> joined;
    for (ProjectSprite& sprite : plan.sprites) {
        ConvertJob& first = plan.jobs[sprite.firstJob];
        for (std::size_t i = 1; i < sprite.jobCount; ++i) {
            ConvertJob& other = plan.jobs[sprite.firstJob + i];
            other.claims.reset();
            first.sameSprite.push_back(std::move(other));
        }
        sprite.firstJob = joined.size();
        sprite.jobCount = 1;
        joined.push_back(std::move(first));
    }
    plan.jobs = std::move(joined);
}

std::vector<std::string> spriteOutputs(const ProjectPlan& plan, const ProjectSprite& sprite) {
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < sprite.jobCount; ++i) {
        addJobOutputs(plan.jobs[sprite.firstJob + i], outputs);
    }
    return outputs;
}

// No output may be a picture or another output: the claims, whose words start with the output
// that clashes, so that its sprite is named; failing that, the first sprite whose files clash.
std::optional<ProjectError> claimsClash(const Reader& reader, ProjectPlan& plan) {
    const std::optional<std::string> clash = claimOutputs(plan.jobs);
    if (!clash) return std::nullopt;
    for (const ProjectSprite& sprite : plan.sprites) {
        for (const std::string& output : spriteOutputs(plan, sprite)) {
            if (clash->starts_with(output + " ")) {
                return reader.error(sprite.line, "sprite " + inQuotes(sprite.name), *clash);
            }
        }
    }
    for (const ProjectSprite& sprite : plan.sprites) {
        auto first = claimOutputs(std::span(plan.jobs).first(sprite.firstJob + sprite.jobCount));
        if (first) return reader.error(sprite.line, "sprite " + inQuotes(sprite.name), *first);
    }
    return ProjectError{reader.file + ": " + *clash};
}

// Nor may an output be the project file or a palette file.
std::optional<ProjectError> inputsClash(const Reader& reader, const ProjectPlan& plan) {
    std::vector<std::string> inputs;
    std::copy_if(plan.inputs.begin(), plan.inputs.end(), std::back_inserter(inputs),
                 [&](const std::string& input) {
                     return std::none_of(
                         plan.jobs.begin(), plan.jobs.end(),
                         [&](const ConvertJob& job) { return job.picture == input; });
                 });
    for (const ProjectSprite& sprite : plan.sprites) {
        for (const std::string& output : spriteOutputs(plan, sprite)) {
            for (const std::string& input : inputs) {
                if (!wouldOverwrite(output, input)) continue;
                return reader.error(sprite.line, "sprite " + inQuotes(sprite.name),
                                    output + " would overwrite " + input);
            }
        }
    }
    return std::nullopt;
}

// An aggregate may be no other output and no input.
std::optional<ProjectError> aggregatesClash(const Reader& reader, const ProjectPlan& plan) {
    std::vector<std::string> written;
    for (const ConvertJob& job : plan.jobs) addJobOutputs(job, written);
    for (const ProjectAggregate& aggregate : plan.aggregates) {
        const std::string_view key =
            std::find_if(std::begin(kAggregateKeys), std::end(kAggregateKeys),
                         [&](const ProjectAggregateKey& row) { return row.form == aggregate.form; })
                ->key;
        for (const std::string& other : written) {
            if (other == aggregate.path || wouldOverwrite(aggregate.path, other)) {
                return reader.error(aggregate.line, key,
                                    aggregate.path + " is another output of the project");
            }
        }
        for (const std::string& input : plan.inputs) {
            if (wouldOverwrite(aggregate.path, input)) {
                return reader.error(aggregate.line, key,
                                    aggregate.path + " would overwrite " + input);
            }
        }
        written.push_back(aggregate.path);
    }
    return std::nullopt;
}

std::variant<toml::table, ProjectError> parseToml(const std::string& path) {
    auto bytes = readDataFile(path, kMaxProjectFileBytes);
    if (auto* reason = std::get_if<std::string>(&bytes)) return ProjectError{path + ": " + *reason};
    const auto& data = std::get<std::vector<std::uint8_t>>(bytes);
    const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
    try {
        return toml::parse(text, path);
    } catch (const toml::parse_error& error) {
        const toml::source_position where = error.source().begin;
        return ProjectError{path + ":" + std::to_string(where.line) + ":" +
                            std::to_string(where.column) + ": " + std::string(error.description())};
    }
}

}  // namespace

std::vector<std::string> plannedOutputs(const ProjectPlan& plan) {
    std::vector<std::string> outputs;
    for (const ConvertJob& job : plan.jobs) addJobOutputs(job, outputs);
    for (const ProjectAggregate& aggregate : plan.aggregates) outputs.push_back(aggregate.path);
    return outputs;
}

std::variant<ProjectPlan, ProjectError> readProject(const std::string& named,
                                                    const FallbackDecoder& fallback) {
    const std::string path = normalPath(named);
    auto parsed = parseToml(path);
    if (auto* error = std::get_if<ProjectError>(&parsed)) return std::move(*error);
    const toml::table& root = std::get<toml::table>(parsed);
    const std::size_t slash = path.rfind('/');
    const Reader reader{
        path, slash == std::string::npos ? std::string() : path.substr(0, slash + 1), fallback};
    ProjectPlan plan;
    plan.file = path;
    plan.inputs.push_back(path);
    Entries defaults;
    if (auto error = readTopLevel(reader, root, defaults, plan)) return std::move(*error);
    const auto* sprites = root["sprite"].as_array();
    if (!sprites || sprites->empty()) {
        return ProjectError{path + ": no [[sprite]] table: the project has nothing to build"};
    }
    PaletteFiles palettes;
    for (const toml::node& sprite : *sprites) {
        if (auto error = addSprite(reader, defaults, *sprite.as_table(), palettes, plan)) {
            return std::move(*error);
        }
    }
    if (auto error = claimsClash(reader, plan)) return std::move(*error);
    if (auto error = inputsClash(reader, plan)) return std::move(*error);
    if (auto error = aggregatesClash(reader, plan)) return std::move(*error);
    joinForms(plan);
    return plan;
}

}  // namespace grivane
