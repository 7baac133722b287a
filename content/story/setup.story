# Story variables, chat types and the entries for the other games.
#
# Ids here are referred to by players' databases and by content updates: never change or reuse them.

variable 1 username
type: input
value: ""

variable 2 trust
type: decision
value: 0

variable 3 courage
type: decision
value: 0

# Chat types. Exactly one is active; type 1 is Velna's own chat. Colours are 0xRRGGBB.
# A calm, dark messenger palette; the other types take it over and change what sets them apart.

chattype 1 velna
username_left: Velna
# The player writes on the right: the typing line names them by the name they gave (node 16).
username_right: %username%
atlas: chat_velna
active: 1
default_type: 1
color.busy_label: 0x8FA3B8
color.chatbottom_input: 0xE6EDF3
color.chatbottom_input_prompt: 0x6B7C8F
color.decision: 0xDCE6F0
color.decision_label: 0x9FB3C8
color.header_busy: 0xC98A6B
color.header_on: 0x6FCF97
color.header_user: 0xF2F5F8
color.menu_button_active: 0xFFFFFF
color.menu_button_inactive: 0x7D8FA3
color.menu_text: 0xCAD5E0
color.message_day: 0x8797A8
color.message_left: 0xE9EEF3
color.message_right: 0xF7FAFC
color.message_time: 0x7A8A9B
color.texttospeech: 0xB8C7D6

chattype 2 mira
username_left: Mira
username_right: Velna
atlas: chat_mira
active: 0
default_type: 0
colors_from: 1
color.header_on: 0x7FB7E6
color.message_left: 0xE3ECF5
color.decision: 0xD4E2EE

chattype 3 tom
username_left: Tom
username_right: Velna
atlas: chat_tom
active: 0
default_type: 0
colors_from: 1
color.header_on: 0xE6C46F
color.message_left: 0xEDE6D6
color.message_time: 0x8A8170

chattype 4 nummer
username_left: +49 160 4471203
username_right: Velna
atlas: chat_nummer
active: 0
default_type: 0
colors_from: 1
color.header_user: 0xE0B4A0
color.header_on: 0xC97B63

chattype 5 gruppe
username_left: Kettenweg 12
username_right: Velna
atlas: chat_gruppe
active: 0
default_type: 0
colors_from: 1
color.header_on: 0xA3C98F

chattype 6 reuter
username_left: R. Reuter
username_right: Velna
atlas: chat_reuter
active: 0
default_type: 0
colors_from: 1
color.header_user: 0xDCE3EA
color.header_on: 0x8FB3D9
color.message_day: 0x7F93A6
color.decision: 0xC9D6E3

# Mira's restored chat with her source: he is on the left under the name Mira saved him as (the quay
# he works on), and Mira herself writes on the right.
chattype 7 archiv
username_left: Kai 4
username_right: Mira
atlas: chat_archiv
active: 0
default_type: 0
colors_from: 1
color.message_left: 0xCFC8BA
color.header_user: 0xE8DDC8

# The maker's other games, shown in the main menu and the currency shop until the server sends its
# own list. Their pictures ship with the game (content/assets/graphics/promo/, loaded at every start
# under the names image_name and banner_name give), so the records name no picture addresses.

ad 1
db_id: 1
title_de: Nachtzug
title_en: Night Train
description_de: Ein Abteil, sieben Fremde, eine Nacht.
description_en: One compartment, seven strangers, one night.
image_path:
image_name: nachtzug_icon
banner_path:
banner_name: nachtzug_banner
link_ios: https://apps.apple.com/app/id0000000001
link_android: https://play.google.com/store/apps/details?id=de.velna.nachtzug

ad 2
db_id: 2
title_de: Leuchtturm
title_en: Keeper's Light
description_de: Halte das Licht an, bis das Schiff kommt.
description_en: Keep the light burning until the ship comes in.
image_path:
image_name: leuchtturm_icon
banner_path:
banner_name: leuchtturm_banner
link_ios: https://apps.apple.com/app/id0000000002
link_android: https://play.google.com/store/apps/details?id=de.velna.leuchtturm
