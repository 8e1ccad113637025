// Small views the session timeline, review and tool cards share.
import './ui.css'

export { Accordion, StickyAccordionHeader } from './accordion'
export { Card } from './card'
export { Checkbox } from './checkbox'
export { Collapsible } from './collapsible'
export { DiffChanges } from './diff_changes'
export { FileIcon } from './file_icon'
export { ImagePreview } from './image_preview'
export { RadioGroup } from './radio_group'
export { ConstrainDragYAxis, createTabDrag, draggableIdOf } from './tab_dragging'
export { createUserTabChoice, type UserTabChoice } from './tab_choice'
export { TypingText } from './typing_text'
