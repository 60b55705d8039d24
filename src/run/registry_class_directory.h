#pragma once
// Lets the ability tables ask the class registry which hero classes exist.
#include "abilities/hero_class_directory.h"
#include "run/vorn_class_registry.h"

namespace vg {

class RegistryClassDirectory final : public HeroClassDirectory {
 public:
  bool has_class(const std::string& class_id) const override {
    return !VornClassRegistry::class_definition(class_id).empty();
  }
  std::string class_label(const std::string& class_id) const override {
    return VornClassRegistry::class_label(class_id);
  }
};

}  // namespace vg
