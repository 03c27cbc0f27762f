# Sourced by the packaging tests: writes a voice project over the kit's sample voices.
# write_test_project KIT_FOLDER PROJECT_FOLDER -> PROJECT_FOLDER/song.vvp
write_test_project() {
  local kit=$1 folder=$2
  mkdir -p "$folder/voices"
  cp "$kit/samples/hello.wav" "$kit/samples/two.wav" "$folder/voices/"
  printf '%s\r\n' \
    "Velmora voice project 1" \
    "device = eVOX21" \
    "trigger mode = Key Trigger with Busy" \
    "voice output = COUT[DAC]" \
    "compression = 4-bit ADPCM" \
    "item I0001 pcm voices/hello.wav" \
    "item I0002 compressed voices/two.wav" \
    "item I0003 mute 0250" \
    "group 1 Edge Holdable Non-Retrigger I00011 I00030 I00021" > "$folder/song.vvp"
}

# The state of every file and folder under a tree: a write, a new file or a changed mode shows.
tree_state() {
  find "$1" -printf '%P %y %s %m %T@ %l\n' | LC_ALL=C sort
}
