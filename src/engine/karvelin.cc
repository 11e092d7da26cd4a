#include "engine/karvelin.h"

#include <iostream>

namespace karvelin {
Karvelin::Karvelin()
    : Karvelin(EngineEnv{std::make_shared<Console>(std::cin, std::cout), make_icu_detector(),
                         native_path_style()}) {}
Karvelin::Karvelin(EngineEnv env) : env_(std::move(env)) {}
std::string Karvelin::detect_encoding(const std::string&) { return {}; }
const std::u32string& Karvelin::load_file(const std::string&) { return content; }
std::vector<Chapter> Karvelin::analyze_chapters(std::u32string_view) { return {}; }
void Karvelin::display_chapters(const std::vector<Chapter>&) {}
SplitPlan Karvelin::calculate_split_info(double) { return {}; }
void Karvelin::preview_split(double) {}
std::vector<std::string> Karvelin::split_file(double, std::optional<std::string>) { return {}; }
}  // namespace karvelin
