// Small views the session timeline, review and tool cards share.
import './ui.css'

export { DiffChanges } from './diff_changes'
export { FileIcon } from './file_icon'
export { ImagePreview } from './image_preview'
export { ConstrainDragYAxis, createTabDrag, draggableIdOf } from './tab_dragging'
export { createUserTabChoice, type UserTabChoice } from './tab_choice'
export { TypingText } from './typing_text'
