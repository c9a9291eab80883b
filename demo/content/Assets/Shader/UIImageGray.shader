Shader "korvane/UI/ImageGray"
{
  SubShader { Pass { } }
}
