#include "timing/plot_settings.h"

#include "common/files/block_file.h"
#include "common/host/dos_files.h"
#include "common/host/file_locks.h"


namespace {

bool in_range(const ConstantRule& rule, int16_t value) { return value >= rule.minimum && value <= rule.maximum; }

}  // namespace

IndicatorConstants decode_plot_settings(const Block& block, int* replaced) {
    IndicatorConstants k;
    for (int n = 0; n < indicator_constant_count; ++n) {
        const ConstantRule& rule = constant_rules[static_cast<size_t>(n)];
        const int16_t value = get_word(block, 2 * n);
        constant_at(k, n) = in_range(rule, value) ? value : rule.default_value;
    }
    // A pair whose relation does not hold is taken back to both defaults (which hold).
    for (int n = 0; n < indicator_constant_count; ++n) {
        const ConstantRule& rule = constant_rules[static_cast<size_t>(n)];
        if (rule.partner < 0 || rule.relation == 0) continue;
        const int16_t value = constant_at(k, n);
        const int16_t partner = constant_at(k, rule.partner);
        if (rule.relation < 0 ? value < partner : value > partner) continue;
        constant_at(k, n) = rule.default_value;
        constant_at(k, rule.partner) = constant_rules[static_cast<size_t>(rule.partner)].default_value;
    }
    if (replaced != nullptr) {
        *replaced = 0;
        for (int n = 0; n < indicator_constant_count; ++n) *replaced += constant_at(k, n) != get_word(block, 2 * n);
    }
    return k;
}

void encode_plot_settings(const IndicatorConstants& k, Block& block) {
    block.fill(0);
    for (int n = 0; n < indicator_constant_count; ++n) put_word(block, 2 * n, constant_at(k, n));
}

std::string plot_settings_path(const std::string& data_path) {
    std::string path = data_path;
    if (path.empty() || path.back() != '\\') path += '\\';
    return path + "KEL.PLT";
}

int load_plot_settings(const std::string& data_path, IndicatorConstants& k) {
    k = IndicatorConstants{};
    const int handle = dos_open(plot_settings_path(data_path).c_str(), dos_read_only);
    if (handle < 0) return indicator_constant_count;
    Block block{};
    (void)read_block(handle, 1, block);  // a short file leaves the rest zero
    (void)dos_close(handle);
    int replaced = 0;
    k = decode_plot_settings(block, &replaced);
    return replaced;
}

int save_plot_settings(const std::string& data_path, const IndicatorConstants& k, std::string* why) {
    const std::string path = plot_settings_path(data_path);
    std::string reason;
    int result = 0;
    // Another screen saving its constants at the same moment is waited for; the file is
    // given back as soon as it is written.
    LockHolder holder;
    const int locked = host_lock_file(path.c_str(), FileWriter::timing_screen, &holder);
    if (locked == lock_held) {
        reason = std::string("KEL.PLT is being written by ") + file_writer_name(holder.writer) + " (process " +
                 std::to_string(holder.pid) + ")";
        result = -1;
    } else if (locked == lock_read_only) {
        reason = "KEL.PLT is read-only";
        result = -1;
    } else {
        // Block 1 is written anew and put in place whole, so that a save cut short leaves
        // the constants as they were; what a longer file holds after it stays, unread.
        Block block{};
        encode_plot_settings(k, block);
        const int saved = dos_replace_start(path.c_str(), block.data(), block_bytes);
        if (saved == dos_write_protected) reason = "KEL.PLT is read-only";
        else if (saved != 0) reason = "KEL.PLT cannot be written";
        result = saved == 0 ? 0 : -1;
        host_unlock_file(path.c_str());
    }
    if (why != nullptr) *why = reason;
    return result;
}
