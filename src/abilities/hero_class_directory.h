#pragma once
// Which hero classes exist and what they are called. The class registry of the
// run core implements this and installs it in the ability catalogue at start-up.
#include <string>

namespace vg {

class HeroClassDirectory {
 public:
  virtual ~HeroClassDirectory() = default;
  virtual bool has_class(const std::string& class_id) const = 0;
  // Display name of the class (the class row's `name`, else the id in capitalised words).
  virtual std::string class_label(const std::string& class_id) const = 0;
};

}  // namespace vg
