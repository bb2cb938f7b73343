sprite_light:
 dc.w	2,2
 dc.b	$FF,$C0
 dc.b	$00,$00

 dc.b	$FF,$C0
 dc.b	$FE,$80

sprite_dark:
 dc.w	2,2
 dc.b	$FF,$C0
 dc.b	$00,$00

 dc.b	$FF,$C0
 dc.b	$FE,$80
