// A one-paragraph story for the first-text comparison: about as long as Brackenmoor's first screen.
You come to on a slope of wet heather, the sky the colour of pewter above you. Somewhere below, a stream is talking to itself over its stones. A wind from the west pulls at your coat and smells of peat smoke. You cannot say how long you have lain here.
* [Stand up]
    You stand.
    -> END
