# Texts of the currency shop's cards for earning Duviduzos.

text shop_share_desc
de: Teile Velna mit deinen Freunden.
en: Share Velna with your friends.

text shop_store_desc
de: Bewerte Velna im Store.
en: Rate Velna in the store.

text shop_offerwall
de: Gratis-Angebote
en: Free offers

text shop_offerwall_desc
de: Löse Angebote ein und sammle Duviduzos.
en: Complete offers and collect Duviduzos.
