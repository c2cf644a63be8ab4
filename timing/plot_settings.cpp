#include "timing/plot_settings.h"

#include "common/files/block_file.h"
#include "common/host/dos_files.h"

#include <algorithm>
#include <vector>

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

int save_plot_settings(const std::string& data_path, const IndicatorConstants& k) {
    const std::string path = plot_settings_path(data_path);
    // The file is written anew and put in place whole, so that a save cut short leaves
    // the constants as they were.  What an existing file holds after its first block
    // stays, as a save into the file in place would have left it.
    std::vector<uint8_t> bytes(block_bytes, 0);
    const int old = dos_open(path.c_str(), dos_read_only);
    if (old >= 0) {
        const long size = dos_file_size(old);
        if (size > block_bytes) {
            bytes.resize(static_cast<size_t>(size));
            if (dos_read_at(old, block_bytes, bytes.data() + block_bytes, size - block_bytes) != size - block_bytes) {
                (void)dos_close(old);
                return -1;
            }
        }
        (void)dos_close(old);
    }
    Block block{};
    encode_plot_settings(k, block);
    std::copy(block.begin(), block.end(), bytes.begin());
    return dos_replace_file(path.c_str(), bytes.data(), static_cast<long>(bytes.size())) == 0 ? 0 : -1;
}
